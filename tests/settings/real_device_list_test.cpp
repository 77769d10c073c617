// The device list as the program's own audio library fills it from the real audio server
// (two null sinks): 1 "Default", then each sink by its description, then the virtual
// microphone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include "app/audio_module.h"
#include "app/device_list.h"
#include "app/program.h"
#include "audio/bass_binding.h"
#include "audio/device_choice.h"
#include "resources/store.h"
#include "tests/settings/test_files.h"

using namespace settingstest;

TEST(RealDeviceList, DefaultThenBothSinks) {
    int argc = 1;
    char name[] = "real_device_list_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    TempDir dir;
    const std::string module = dir.file(".bass.so");
    ASSERT_TRUE(app::writeAudioModule(module, resources::audioLibraryImage().content()));
    app::Program program(launcher::portableFileLocations(dir.path));

    QComboBox list;
    app::OutputDeviceList::attach(&list, nullptr, program);
    std::vector<std::pair<int, std::string>> items;
    for (int i = 0; i < list.count(); ++i)
        items.emplace_back(list.itemData(i).toInt(), list.itemText(i).toStdString());
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Default"}, {2, "Test Sink A"}, {3, "Test Sink B"}, {4, "虚拟麦克风"}};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_FALSE(exists(audio::settingsFilePath(dir.path)));
    program.audioLibrary().Free();
}
