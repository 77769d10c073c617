// The smallest Qt Widgets program with one fixed window: the yardstick for start-up time.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal window"));
    window.setFixedSize(400, 490);
    window.show();
    return application.exec();
}
