#pragma once
// The texture catalogue the material tests build their records from: the naming conventions of
// the table's authors, and the cases around them.
#include <string>
#include <vector>

namespace materialtest {

// The texture names of the material tests: index = texture name, 0 never named.
inline const std::vector<std::string> kTextures = {
    "Zero",                      // 0: never a match, whatever its name
    "Wood-ColorMap-[2|0.5|40]",  // 1
    "Wood-NormalMap",            // 2
    "Wood-specularmap",          // 3: the suffix in any case
    "Stone-ColorMap",            // 4: no list, the defaults
    "Lone-NormalMap",            // 5: no "Lone-ColorMap": nobody's map
    "Sky",                       // 6
    "Plate-ColorMap-[3]",        // 7
    "Bump",                      // 8
    "Glass",                     // 9
    "glass",                     // 10: the last of two names equal without regard to case
    "Rock",                      // 11
    "Odd-ColorMap-[|,5|x]",      // 12
};

}  // namespace materialtest
