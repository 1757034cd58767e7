// Writes the scripts of soak sessions to files, for whole runs of a kelvara binary outside the
// test (tests/sessions/run-sessions): DIR/SEED.script, whose first line holds the options the
// session is played with.
//
//   write_sessions DIR SEED...
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "soak/session_script.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: write_sessions DIR SEED...\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  for (int at = 2; at < argc; ++at) {
    const kelvara::soak::Session session = kelvara::soak::PlanSession(std::stoull(argv[at]));
    std::ofstream out(dir / (std::string(argv[at]) + ".script"), std::ios::binary);
    out << "# options: --time " << session.time << (session.mouse ? "" : " --no-mouse") << '\n'
        << session.script;
    if (!out.flush()) {
      std::cerr << "write_sessions: cannot write into " << dir << '\n';
      return 1;
    }
  }
  return 0;
}
