#pragma once
// The caller's terminal: an 80x25 screen drawn by libvterm from the bytes the door sent, as a
// real terminal draws them (bold shows as the bright colour).
#include <string>

struct VTerm;
struct VTermScreen;

class CallerScreen {
public:
    CallerScreen();
    ~CallerScreen();
    CallerScreen(const CallerScreen&) = delete;
    CallerScreen& operator=(const CallerScreen&) = delete;

    void Feed(const std::string& bytes);
    std::string Row(int row) const;  // 0-based, trailing blanks removed
    int FindRow(const std::string& text) const;  // first row holding text, or -1
    bool Shows(const std::string& text) const { return FindRow(text) >= 0; }
    // The PC colour (0..15) of a cell's foreground and background, as the terminal shows it;
    // a default colour counts as light grey on black.
    int Foreground(int row, int column) const;
    int Background(int row, int column) const;

private:
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
};
