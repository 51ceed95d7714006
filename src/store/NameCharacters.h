#pragma once

// The characters by which section and key names compare, the same for names
// read from a file and names looked up: blanks around a name do not count,
// nor does the case of ASCII letters.
namespace NameCharacters {

constexpr bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

constexpr char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

} // namespace NameCharacters
