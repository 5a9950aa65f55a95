// GRBL 1.1's error and alarm codes, as its published interface defines them.
#include "send.h"

#include <array>
#include <utility>

namespace lokvar::send {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 37> kErrors{{
    {1, "a G-code word has no letter"},
    {2, "a number is missing or badly formed"},
    {3, "the '$' system command is not recognised or not supported"},
    {4, "a value that must be positive is negative"},
    {5, "homing is not enabled in the settings"},
    {6, "the step pulse must be longer than 3 microseconds"},
    {7, "reading the EEPROM failed; the settings were reset to their defaults"},
    {8, "a '$' command needs the controller to be idle"},
    {9, "G-code is locked out during an alarm or a jog"},
    {10, "soft limits need homing enabled"},
    {11, "the line is longer than the controller takes; it was not run"},
    {12, "a '$' setting exceeds the highest step rate supported"},
    {13, "the safety door was opened"},
    {14, "the build info or start-up line is longer than the EEPROM holds"},
    {15, "the jog target is beyond the machine's travel; the jog was ignored"},
    {16, "a jog command has no '=' or holds G-code a jog may not"},
    {17, "laser mode needs a PWM output"},
    {20, "an unsupported or invalid G-code command"},
    {21, "two G-code commands of the same modal group in one line"},
    {22, "the feed rate has not been set"},
    {23, "a G-code command needs an integer value"},
    {24, "two G-code commands in one line both need the axis words"},
    {25, "a G-code word is repeated in the line"},
    {26, "a G-code command needs axis words and the line has none"},
    {27, "the line number N is outside 1 to 9,999,999"},
    {28, "a G-code command lacks a P or L value it needs"},
    {29, "only the work coordinate systems G54 to G59 are supported"},
    {30, "G53 needs G0 or G1 motion to be active"},
    {31, "axis words are left unused while G80 has cancelled motion"},
    {32, "an arc has no axis words in the selected plane"},
    {33, "the motion's target is invalid"},
    {34, "an arc given by its radius cannot be computed"},
    {35, "an arc given by its centre lacks the offset in the selected plane"},
    {36, "G-code words left unused in the line"},
    {37, "the tool length offset can only be applied along its configured axis"},
    {38, "the tool number exceeds the largest supported"},
    {0, ""},
}};

constexpr std::array<std::pair<int, std::string_view>, 9> kAlarms{{
    {1, "a hard limit was hit; the position is likely lost, home again"},
    {2, "a motion target is beyond the machine's travel; the position was kept"},
    {3, "reset while moving; the position is likely lost, home again"},
    {4, "the probe was not in its expected state before probing"},
    {5, "the probe did not touch within its travel"},
    {6, "homing failed: reset during the homing cycle"},
    {7, "homing failed: the safety door was opened during homing"},
    {8, "homing failed: pulling off did not clear the limit switch"},
    {9, "homing failed: no limit switch within the search distance"},
}};

template <std::size_t N>
std::string_view Find(const std::array<std::pair<int, std::string_view>, N>& table, int code) {
    for (const auto& [number, meaning] : table) {
        if (number == code && code != 0) return meaning;
    }
    return {};
}

}  // namespace

std::string_view GrblErrorMeaning(int code) { return Find(kErrors, code); }
std::string_view GrblAlarmMeaning(int code) { return Find(kAlarms, code); }

}  // namespace lokvar::send
