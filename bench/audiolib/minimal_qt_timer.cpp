// The yardstick for the idle program: the smallest Qt Widgets program with one window and a
// 10 ms precise timer, the period of the program's key poll.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal timer"));
    window.setFixedSize(400, 490);
    window.show();
    long ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    return application.exec();
}
