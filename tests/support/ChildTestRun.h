#ifndef TAVROLIN_TESTS_CHILDTESTRUN_H
#define TAVROLIN_TESTS_CHILDTESTRUN_H

#include <gtest/gtest.h>

#include <chrono>
#include <string>

// The running test run once more, alone, in a fresh process of this test
// program, for what only a process of its own can meet: a library preloaded
// before it starts, or a user other than root. The run in the child knows
// itself by InChild.
class ChildTestRun {
public:
    struct Options {
        std::string preload;         // a library for LD_PRELOAD; empty: none
        bool asOrdinaryUser = false; // when root, the child runs as the user nobody
        std::chrono::seconds deadline{60};
        std::string handedOver{}; // a text for the child's run, such as a folder that the parent made
    };

    static bool InChild();
    // Whether a child may run as an ordinary user here: a system may keep
    // root from changing its user.
    static bool CanRunAsOrdinaryUser();
    // In the child: the text of its options' handedOver.
    static std::string HandedOver();
    // Succeeds when the child ended by itself within the deadline and its
    // test passed, or was skipped, which skips the running test too with what
    // the child printed; else fails with what the child printed.
    static testing::AssertionResult Run(const Options& options);
};

#endif
