// The recorder into a stream, for the window and the command line; a file of its own, so that
// the page, which takes its recording through a sink, links none of the streams' code.
#include <ostream>

#include "host/script_recorder.h"

namespace kelvara {

ScriptRecorder::ScriptRecorder(std::ostream& out, int start_time_of_day, bool mouse)
    : ScriptRecorder([&out](std::string_view lines) { out << lines << std::flush; },
                     start_time_of_day, mouse) {}

}  // namespace kelvara
