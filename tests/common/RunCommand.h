#pragma once

#include <juce_core/juce_core.h>

// Runs a program (no shell) to completion and keeps its exit code and output.
struct CommandResult
{
    int exitCode = -1;
    juce::String output;
};

inline CommandResult runCommand(const juce::StringArray& command,
                                int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
{
    juce::ChildProcess process;
    CommandResult result;
    if (!process.start(command, streams))
    {
        result.output = "could not start " + command[0];
        return result;
    }
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(-1);
    result.exitCode = static_cast<int>(process.getExitCode());
    return result;
}
