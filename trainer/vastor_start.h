#pragma once
// The main program's start sequence, as a function the tests can run: the program folder into
// tmpStr, the help file, then the data module.
#include "trainer/vastor_data_main.h"

#include <QString>
#include <memory>

namespace zeq {

// The main program's module state.
struct VastorMainProgram {
    QString tmpStr;   // the program folder P
    QString helpFile; // the application's help file
};
VastorMainProgram& vastorMainProgram();

// Steps 2 to 4 of the start: tmpStr := P, the help file from P, the data module created (its
// creation handler runs; no connection opens) and stored in DataModuleVastorixMain.
std::unique_ptr<TDataModuleVastorixMain> startVastor(const QString& P);
// Step 5: creates the main window over the data module, shows it and runs the message loop until
// it closes; returns the loop's exit code. The question and test windows go with it.
int runVastorMainWindow(TDataModuleVastorixMain& dataModule);
// The end of the program: the data module goes, tmpStr is cleared.
void endVastor(std::unique_ptr<TDataModuleVastorixMain>& dataModule);

} // namespace zeq
