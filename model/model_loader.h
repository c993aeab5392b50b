#pragma once
// The loading of the 3D module as seen from outside model/: whether it happened, and the
// loading itself from given files, for the tests of what a user sees when the module is
// missing. Neither is reached from anything a user types or a settings file says.

#include <string>
#include <vector>

namespace zem {

// Whether this process has loaded the 3D module: only once a model was asked for, and found.
bool ModelModuleLoaded();

// Loads the module from the first of these files that exists, as the program loads its own
// from its fixed places, and throws the ModelError the program would when that fails. What
// the program's own calls use is left as it is.
void LoadModelModuleFrom(const std::vector<std::string>& files);

}  // namespace zem
