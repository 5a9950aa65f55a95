// Sending a machine file to a controller over a serial port: G-code streamed
// to GRBL with character counting, G-code to Marlin a numbered line at a
// time, HPGL to a pen plotter in chunks under the port's flow control. One
// call runs the whole job on the calling thread and polls its caller for
// pause, resume and stop, so that a window can run it on a thread of its own.
//
// Whatever ends the job, it ends with the controller's buffer empty or
// cleared and the tool raised: a stop is a feed hold, a reset that empties
// the buffer, the file's pen-up command and a last reset.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lokvar::send {

enum class Protocol { Grbl, Marlin, Hpgl };
enum class FlowControl { None, XonXoff, RtsCts };

// GRBL's serial receive buffer: the bytes of lines sent and not yet
// answered never exceed it.
inline constexpr std::size_t kGrblReceiveBuffer = 128;

struct Job {
    std::vector<std::string> lines;  // the file's lines without their line ends
    // The commands that raise the tool or turn the beam off, one a line; for
    // G-code the file's own (PenUpCommands), for HPGL always "PU;".
    std::vector<std::string> penUp;
};

struct Options {
    std::string port;  // a device such as /dev/ttyUSB0
    int baud = 115200;
    Protocol protocol = Protocol::Grbl;
    FlowControl flow = FlowControl::None;  // HPGL
    std::size_t fromLine = 1;  // the file's line to start at, counted from 1
    bool check = false;        // GRBL's check mode: parsed, nothing moves
    int statusMs = 250;        // between GRBL status reports
    int bannerMs = 2500;       // for a controller's start-up message
    int answerMs = 30000;      // for any answer at all while a line is out
};

enum class Request { None, Pause, Resume, Stop };

struct Progress {
    std::size_t acknowledged = 0;  // lines of the job answered
    std::size_t total = 0;         // lines of the job to send
    std::string state;     // the controller's (Idle, Run, Hold:0...), if it says
    std::string position;  // "X,Y,Z" as the controller reports it
    double secondsLeft = -1;  // -1 until there is a rate to go by
    bool paused = false;
};

struct Events {
    std::function<Request()> poll;                     // asked often
    std::function<void(const Progress&)> progress;     // after status reports
    std::function<void(const std::string&)> note;      // messages to show
};

struct Outcome {
    bool done = false;  // every line of the job acknowledged
    bool stopped = false;  // a requested stop, carried out
    // The last file line (counted from 1) the controller acknowledged, 0
    // for none: a resumed job starts after it.
    std::size_t lastAcknowledged = 0;
    std::string message;  // what went wrong, naming the port and the line
};

// Sends `job` as `options` say. Errors (a port that will not open, a
// controller in alarm, an error answer, a port that vanishes) are in the
// outcome, never thrown.
Outcome Send(const Job& job, const Options& options, const Events& events);

// The meaning of GRBL 1.1's "error:N" and "ALARM:N", or an empty string for
// a code it does not define.
std::string_view GrblErrorMeaning(int code);
std::string_view GrblAlarmMeaning(int code);

// The pen-up commands a G-code file of lokvar-render names in its header
// ("; ... pen up: G0 Z5, pen down: ..."), or nothing for a file without one.
std::optional<std::vector<std::string>> PenUpCommands(const std::vector<std::string>& lines);

// `command` as Marlin takes it with line number `number`: "N12 G1 X1*57",
// the checksum the exclusive or of every byte before the '*'.
std::string MarlinLine(std::size_t number, std::string_view command);

// A G-code line as it is sent: the comment (after ';' or in parentheses)
// and the spaces at either end taken off; empty for a line with nothing to send.
std::string StreamedText(std::string_view line);

}  // namespace lokvar::send
