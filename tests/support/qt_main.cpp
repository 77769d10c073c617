// The entry of a test binary that needs Qt: one QApplication for the whole run. With
// SB_DESKTOP_DIR set, the tests run on the private display that a desktop fixture started
// (its name is in <dir>/display).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (const char* dir = std::getenv("SB_DESKTOP_DIR")) {
        std::ifstream file(std::string(dir) + "/display");
        std::string display;
        if (!(file >> display)) {
            std::fprintf(stderr, "the desktop fixture did not start (no %s/display)\n", dir);
            return 1;
        }
        setenv("DISPLAY", display.c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
