// A program whose update module has no elevated-task hook: with the marker it must end with 127;
// without it, it prints "normal" and ends with 42.
#include "updater/update_elevation.h"
#include "updater/update_module.h"

#include <cstdio>

int main(int argc, char** argv) {
    zeq::updater::moduleStart();
    zeq::updater::OnElevateProc = nullptr;
    zeq::updater::CheckForElevatedTask(argc, argv);
    std::puts("normal");
    return 42;
}
