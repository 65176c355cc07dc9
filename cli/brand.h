#pragma once

#include <string>
#include <vector>

namespace cli {

// dezevira-cli brand PROGRAM [--title T] [--link-caption C] [--url U]
//                    [--banner FILE.jpg] [--drop-other-data] [-o OUT]
// dezevira-cli brand --show PROGRAM
//
// args are the words after "brand". Writes PROGRAM with a new branding trailer
// to OUT (PROGRAM itself when -o is not given, replaced whole once the new file
// is complete), keeping PROGRAM's permission bits; data after the program that
// is not a trailer of ours is refused unless --drop-other-data is given. Or
// shows the trailer a program file carries, and any other data after it.
// Messages go to frontend::standardOutput() and stderr; whether the first took them
// is finishStandardOutput's to tell. Returns 0 on success, 1
// on an error (nothing is written then), 2 on a usage error.
int runBrand(const std::vector<std::string>& args);

}  // namespace cli
