#pragma once
// Compile-time checks for the fixed tables: their sizes are deduced, so what a static_assert
// states is what matters about the rows (each word once, each code known), which a lost or
// doubled row breaks.
#include <cstddef>
#include <string_view>

// No two rows of the table give the same key.
template <typename Table, typename Key>
constexpr bool KeysUnique(const Table& table, Key key) {
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j)
            if (key(table[i]) == key(table[j])) return false;
    return true;
}
template <typename Table>
constexpr bool KeysUnique(const Table& table) {
    return KeysUnique(table, [](const auto& row) { return row; });
}

// Some row of the table gives the key.
template <typename Table, typename Key, typename Value>
constexpr bool SomeRowGives(const Table& table, Key key, const Value& value) {
    for (const auto& row : table)
        if (key(row) == value) return true;
    return false;
}

// A word a line's upper-cased word can match: not empty, no lower-case letter, no blank.
constexpr bool MatchableWord(std::string_view word) {
    if (word.empty()) return false;
    for (char c : word)
        if ((c >= 'a' && c <= 'z') || c == ' ' || c == '\t') return false;
    return true;
}
