#include "core/settings/NarrowIniBytes.h"

#include "core/settings/Cp932Conv.h"

#include <algorithm>

namespace {

constexpr char kBlanks[] = " \t\v\f";
constexpr char kUnchangeableMark = '!';

bool IsCommentLine(const std::string& line)
{
    const size_t first = line.find_first_not_of(kBlanks);
    return first != std::string::npos && (line[first] == ';' || line[first] == '#');
}

// The toolkit takes a key that begins with '!' (also when written "\!") as
// one nobody may change, filed under the name without the mark beside any
// entry of that name: a read then finds one of the two by chance, and a
// write may land on the one that the next read does not find. This program
// never writes such keys. A second mark files the line under a name that no
// setting has, so it is kept where it stands and read as no setting.
std::string WithUnchangeableMarkHidden(std::string line)
{
    const size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return line;
    const bool marked = line[first] == kUnchangeableMark
        || (line[first] == '\\' && first + 1 < line.size() && line[first + 1] == kUnchangeableMark);
    if (marked)
        line.insert(first, 1, kUnchangeableMark);
    return line;
}

// Every line of the configuration object's that begins with the mark got a
// second one from WithUnchangeableMarkHidden: the object itself writes no
// such key.
std::string WithUnchangeableMarkShown(std::string line)
{
    const size_t first = line.find_first_not_of(kBlanks);
    if (first != std::string::npos && line[first] == kUnchangeableMark)
        line.erase(first, 1);
    return line;
}

bool StartsTwoByteCharacter(const std::string& line, size_t at)
{
    return Cp932Conv::IsLeadByte(static_cast<unsigned char>(line[at])) && at + 1 < line.size()
        && Cp932Conv::IsTrailByte(static_cast<unsigned char>(line[at + 1]));
}

// Walks the line character by character and writes a second byte 0x5C
// doubled (file form) or single (configuration form).
std::string WithSecondBackslashes(const std::string& line, bool doubled)
{
    if (IsCommentLine(line))
        return line;
    std::string out;
    out.reserve(line.size() + 8);
    for (size_t at = 0; at < line.size();) {
        if (!StartsTwoByteCharacter(line, at)) {
            out += line[at++];
            continue;
        }
        out.append(line, at, 2);
        at += 2;
        if (line[at - 1] != '\\')
            continue;
        if (doubled)
            out += '\\';
        else if (at < line.size() && line[at] == '\\')
            ++at;
    }
    return out;
}

// Splits at CR, LF and CR LF, as the configuration object does, and ends
// every non-empty line with `eol`.
template <typename Transform>
std::string EachLine(const std::string& bytes, const char* eol, Transform transform)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > start) {
            out += transform(bytes.substr(start, end - start));
            out += eol;
        }
        start = end + 1; // the LF of a CR LF then ends an empty line
    }
    return out;
}

} // namespace

std::string NarrowIniBytes::FromFile(const std::string& fileBytes)
{
    std::string text = EachLine(fileBytes, "\n", [](const std::string& line) {
        return WithUnchangeableMarkHidden(WithSecondBackslashes(line, false));
    });
    std::replace(text.begin(), text.end(), '\0', '?');
    return text;
}

std::string NarrowIniBytes::ToFile(const std::string& configBytes)
{
    return EachLine(configBytes, "\r\n", [](const std::string& line) {
        return WithSecondBackslashes(WithUnchangeableMarkShown(line), true);
    });
}

std::string NarrowIniBytes::WithCrLf(const std::string& fileBytes)
{
    return EachLine(fileBytes, "\r\n", [](const std::string& line) { return line; });
}
