/*
 * Folds the ways a child process can end into one Stop value that tests can compare whole.
 */
#include "scene_fixture.h"

Stop stopof(const std::function<void()>& statement)
{
    const support::ChildResult result = support::run_in_child(statement);
    if (result.returned)
        return {-1, result.console};
    if (!result.exited)
        return {-100 - result.signal, result.console};
    return {result.exit_code, result.console};
}
