// The line form of the settings and history files ("parameter_keeper",
// "Logo_name_keeper", "ComboBox_keep1", "ComboBox_keep2"): two comma-separated
// fields, the value (text in double quotes, numbers bare) and its index,
// ending in CR LF.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace keeper {

// True when a text can be stored in the line form: no double quote, CR or LF
// (the form has no escaping). Callers refuse other values where they enter.
bool ValueAllowed(std::string_view v);

// "\"value\",index\r\n". Throws vb::RuntimeError(5) for a value that
// ValueAllowed refuses, so a bad value never reaches a file.
std::string Text(std::string_view value, int index);
// "value,index\r\n" with the number in its shortest decimal form.
std::string Number(double value, int index);
// The shortest decimal form of a number: "2", "-1", "0.5".
std::string NumberText(double value);

// The value of one line (CR LF may be present or not): a quoted field gives the
// text between the quotes; a bare field the text up to the comma or the line
// end, without leading blanks.
std::string FirstField(std::string_view line);

// The first fields of at most `maxLines` lines of a file's text (fewer when
// the text is shorter).
std::vector<std::string> FirstFields(std::string_view text, int maxLines);

// At most `maxLines` lines of a file's text as they stand, without their LF.
std::vector<std::string> Lines(std::string_view text, int maxLines);

// True when a line (CR LF may be present or not) has the line form: a quoted
// text or a bare value, a comma and an index.
bool WellFormed(std::string_view line);

}  // namespace keeper
