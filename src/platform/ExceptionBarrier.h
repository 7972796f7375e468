#pragma once

#include <QtGlobal>

#include <exception>
#include <new>
#include <type_traits>
#include <utility>

// Where the exceptions of the libraries (OpenCV, oneDNN) and of memory running out stop. What `work`
// throws becomes what `failure` returns for its cause, so that the work around it goes on: an
// export to its last frame, a window to its next cut-out. The cause and the library's own words
// go to the log.
namespace ExceptionBarrier {

enum class Cause {
    OutOfMemory,
    Unexpected,
};

// `what` names the work in the log, e.g. "Exporting a frame".
template<typename Work, typename Failure>
std::invoke_result_t<Work> run(const char *what, Work &&work, Failure &&failure)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc &) {
        qWarning("%s failed: out of memory", what);
        return std::forward<Failure>(failure)(Cause::OutOfMemory);
    } catch (const std::exception &exception) {
        qWarning("%s failed: %s", what, exception.what());
        return std::forward<Failure>(failure)(Cause::Unexpected);
    } catch (...) {
        qWarning("%s failed", what);
        return std::forward<Failure>(failure)(Cause::Unexpected);
    }
}

} // namespace ExceptionBarrier
