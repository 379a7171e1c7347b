// Stands in for the scanner: first a report line that carries both of its
// arguments, "=SOURCE~1~1~RULES", then whatever the directives in the
// source file ask for, one a line:
//   sleep MS | print TEXT | stderr TEXT | exit STATUS | signal NUMBER
//   peers FOLDER: marks itself in FOLDER for a while and prints how many
//                 scanners were marked there at once, itself included
//   mark FOLDER:  leaves a file named by its pid in FOLDER, so that a test
//                 can tell whether it still runs
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("fake scanner: %d arguments\r\n", argc - 1);
    return 1;
  }
  std::printf("=%s~1~1~%s\r\n", argv[2], argv[1]);
  std::ifstream source(argv[2]);
  std::string line;
  while (std::getline(source, line)) {
    const std::size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rest)));
    } else if (word == "print") {
      std::printf("%s\r\n", rest.c_str());
    } else if (word == "stderr") {
      std::fprintf(stderr, "%s\n", rest.c_str());
    } else if (word == "peers") {
      const std::filesystem::path mark = std::filesystem::path(rest) / std::to_string(::getpid());
      std::ofstream{mark};
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const auto marked = std::distance(std::filesystem::directory_iterator(rest), {});
      std::filesystem::remove(mark);
      std::printf("peers %d\r\n", static_cast<int>(marked));
    } else if (word == "mark") {
      std::ofstream{std::filesystem::path(rest) / std::to_string(::getpid())};
    } else if (word == "exit") {
      std::fflush(stdout);
      return std::stoi(rest);
    } else if (word == "signal") {
      std::fflush(stdout);
      std::raise(std::stoi(rest));
    }
  }
  return 0;
}
