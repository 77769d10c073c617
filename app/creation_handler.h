#pragma once

namespace ui {
class MainWindow;
}

namespace app {

class Program;

// Runs every start-up step of the main window, in order, before it is first shown.
void onMainWindowCreated(ui::MainWindow& window, Program& program);

// Close query: releases audio output; gives no answer, so the close always goes ahead.
void onCloseQuery(Program& program);

}  // namespace app
