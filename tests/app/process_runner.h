// Runs a program as a separate process and collects what it leaves: its exit status and
// everything it wrote to standard output and standard error.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
    int status = -1;  // the exit status; -1 when the process did not exit normally
    std::string out;  // bytes as written (dravel writes UTF-8)
    std::string err;
};

struct ProcessRequest {
    std::vector<std::string> arguments;  // the program first
    std::string directory;               // working directory; empty: this process's
    // Variables set for the child (an empty value removes the variable); the rest is inherited.
    std::vector<std::pair<std::string, std::string>> environment;
};

ProcessResult RunProcess(const ProcessRequest& request);
