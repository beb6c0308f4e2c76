#pragma once
// The main program's start sequence, as a function the tests can run: the program folder into
// tmpStr, the help file, then the data module.
#include "trainer/vastor_data_main.h"

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <memory>

namespace zeq {

// The main program's module state.
struct VastorMainProgram {
    QString tmpStr;   // the program folder P
    QString helpFile; // the application's help file
};
VastorMainProgram& vastorMainProgram();

// Before the application object: the decimal separator from the system's locale, then Qt's
// system locale Slovak (sizes and dates that Qt's own widgets show).
void prepareVastorProcess();
// Step 1 of the start: the application's name and version and Qt's Slovak translation.
void setUpVastorApplication(QCoreApplication& app);
// Steps 2 to 4 of the start: tmpStr := P, the help file from P, the data module created (its
// creation handler runs; no connection opens) and stored in DataModuleVastorixMain.
std::unique_ptr<TDataModuleVastorixMain> startVastor(const QString& P);
// Step 5: creates the main window over the data module, shows it and runs the message loop until
// it closes; returns the loop's exit code. The question and test windows go with it.
int runVastorMainWindow(TDataModuleVastorixMain& dataModule);
// Runs the start sequence start: an exception that escapes it is shown in the platform's standard
// dialog (and written to stderr, for a terminal) and gives the exit code 1.
int runGuardedStart(const std::function<int()>& start);
// The end of the program: the data module goes, tmpStr is cleared.
void endVastor(std::unique_ptr<TDataModuleVastorixMain>& dataModule);

} // namespace zeq
