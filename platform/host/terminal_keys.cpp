#include "platform/host/terminal_keys.h"

#include <algorithm>

#include "platform/base/control_codes.h"
#include "platform/base/cp437.h"
#include "platform/base/table_checks.h"
#include "platform/dos/keyboard.h"

namespace {
using State = TerminalKeyDecoder::State;

namespace code {
constexpr std::uint8_t ctrlAtScanCode = 3;  // Ctrl-@ has no ASCII code on the PC: NUL and scan code 3
constexpr std::uint8_t csiIntroducer = '[';
constexpr std::uint8_t ss3Introducer = 'O';
// Finals begin right after the last parameter byte, so a byte is never both. Control codes, DEL
// and bytes from 0x80 are neither and break a sequence off.
constexpr std::uint8_t firstFinal = 0x40, lastFinal = 0x7E;
constexpr std::uint8_t firstParameter = 0x20, lastParameter = 0x3F;  // intermediates and parameters
}  // namespace code

struct LetterKey {
    std::uint8_t final;
    std::uint8_t scanCode;
};
// CSI or SS3 and one letter: the cursor keys in normal and application mode, Home, End, F1-F4.
constexpr auto letterKeys = std::to_array<LetterKey>({{'A', scan::up},
                                                   {'B', scan::down},
                                                   {'C', scan::right},
                                                   {'D', scan::left},
                                                   {'H', scan::home},
                                                   {'F', scan::end},
                                                   {'P', scan::f1},
                                                   {'Q', scan::f2},
                                                   {'R', scan::f3},
                                                   {'S', scan::f4}});
static_assert(KeysUnique(letterKeys, [](const LetterKey& k) { return k.final; }) &&
                  KeysUnique(letterKeys, [](const LetterKey& k) { return k.scanCode; }),
              "each letter once, each key once");

struct NumberedKey {
    int number;
    std::uint8_t scanCode;
};
// CSI number "~": the VT220 editing keys and function keys (7 and 8 are rxvt's Home and End).
constexpr auto tildeKeys = std::to_array<NumberedKey>({{1, scan::home},
                                                    {2, scan::insert},
                                                    {3, scan::del},
                                                    {4, scan::end},
                                                    {5, scan::pageUp},
                                                    {6, scan::pageDown},
                                                    {7, scan::home},
                                                    {8, scan::end},
                                                    {11, scan::f1},
                                                    {12, scan::f2},
                                                    {13, scan::f3},
                                                    {14, scan::f4},
                                                    {15, scan::f5},
                                                    {17, scan::f6},
                                                    {18, scan::f7},
                                                    {19, scan::f8},
                                                    {20, scan::f9},
                                                    {21, scan::f10}});
// Scan codes may repeat, as 1 and 7 both give Home. A number listed twice would emit two keys,
// because the loop in DecodeCsi does not stop at a match.
static_assert(KeysUnique(tildeKeys, [](const NumberedKey& k) { return k.number; }), "each number once");

// The Linux console sends F1-F5 as ESC [ [ A .. E.
constexpr auto linuxFunctionKeys = std::to_array<std::uint8_t>({scan::f1, scan::f2, scan::f3, scan::f4, scan::f5});
static_assert(KeysUnique(linuxFunctionKeys), "each key once");

// Alt and a letter sends Esc and the letter: the PC has a scan code for it, the letter key's.
constexpr auto altLetterKeys = std::to_array<std::uint8_t>({
    scan::altA, scan::altB, scan::altC, scan::altD, scan::altE, scan::altF, scan::altG, scan::altH, scan::altI,
    scan::altJ, scan::altK, scan::altL, scan::altM, scan::altN, scan::altO, scan::altP, scan::altQ, scan::altR,
    scan::altS, scan::altT, scan::altU, scan::altV, scan::altW, scan::altX, scan::altY, scan::altZ});
// AltScanCode indexes the table by letter without a bounds check, so its size must be exactly 26.
static_assert(altLetterKeys.size() == 'z' - 'a' + 1 && KeysUnique(altLetterKeys), "one key for each letter");

// Both cases of a letter give the same key: c and C are index 2, Alt-C. 0 means that the byte has
// no Alt key.
std::uint8_t AltScanCode(std::uint8_t byte) {
    if (byte >= 'a' && byte <= 'z') return altLetterKeys[byte - 'a'];
    if (byte >= 'A' && byte <= 'Z') return altLetterKeys[byte - 'A'];
    return 0;
}

// Kept apart from a typed 0: ESC [ A has no number and is a cursor key, while ESC [ 0 A has the
// number 0 and is dropped.
constexpr int noNumber = -1;
constexpr int largestNumber = 9999;  // beyond any key's number; keeps the parse from overflowing

void Emit(std::vector<PcKey>& keys, std::uint8_t ascii) { keys.push_back({ascii, 0}); }
void EmitExtended(std::vector<PcKey>& keys, std::uint8_t scanCode) { keys.push_back({0, scanCode}); }

// The bytes in sequence stay as they are; a length of 0 puts them out of use.
void Reset(TerminalKeyDecoder& d) {
    d.state = State::ground;
    d.length = 0;
    d.overflowed = false;
    d.codePoint = 0;
    d.continuationBytes = 0;
}

// A full buffer does not end the sequence. Its remaining bytes are still swallowed up to the final
// byte instead of coming out as typed keys.
void Collect(TerminalKeyDecoder& d, std::uint8_t byte) {
    if (d.length < d.sequence.size())
        d.sequence[d.length++] = byte;
    else
        d.overflowed = true;
}

bool IsFinal(std::uint8_t byte) { return byte >= code::firstFinal && byte <= code::lastFinal; }

std::uint8_t LetterScanCode(std::uint8_t final) {
    for (const LetterKey& key : letterKeys)
        if (key.final == final) return key.scanCode;
    return 0;
}

// A CSI sequence: sequence[0] is "[", the parameters follow. Only plain digit parameters belong
// to keys; private markers and intermediates are replies and reports, not keys.
void DecodeCsi(const TerminalKeyDecoder& d, std::uint8_t final, std::vector<PcKey>& keys) {
    // Bytes were lost, so the number read from the rest could be another key's.
    if (d.overflowed) return;
    int first = noNumber;
    bool inFirst = true;
    for (std::size_t i = 1; i < d.length; ++i) {
        const std::uint8_t c = d.sequence[i];
        if (c == ';') {
            // Later numbers are checked for form but not kept, so ESC [ 3 ; 5 ~ reads as plain
            // Delete.
            inFirst = false;
        } else if (c >= '0' && c <= '9') {
            // For "15" first becomes 1 and then 1 * 10 + 5 = 15, which is F5. It is at most 9999
            // before a step, so a step reaches 99999 at most.
            if (inFirst) first = first == noNumber ? c - '0' : std::min(first * 10 + (c - '0'), largestNumber);
        } else {
            // Leaves the function, not just the loop: one such byte makes the whole sequence yield
            // nothing.
            return;
        }
    }
    if (final == '~') {
        // A missing number is -1, which matches no row, so ESC [ ~ gives no key.
        for (const NumberedKey& key : tildeKeys)
            if (key.number == first) EmitExtended(keys, key.scanCode);
        return;
    }
    // A modified key comes as "1;5A"; any other first number is a report (a cursor position
    // report ESC [ 24;80 R must not read as F3).
    if (first != noNumber && first != 1) return;
    // ESC [ A and ESC [ 1 ; 5 A both come out as Up; the modifier is lost.
    if (const std::uint8_t scanCode = LetterScanCode(final); scanCode != 0) EmitExtended(keys, scanCode);
}

void Ground(TerminalKeyDecoder& d, std::uint8_t byte, std::vector<PcKey>& keys) {
    if (byte == ascii::escape) {
        // Clears the buffer and the overflow mark, so that the new sequence starts from length 0.
        Reset(d);
        d.state = State::escape;
    } else if (byte == 0) {
        EmitExtended(keys, code::ctrlAtScanCode);
    } else if (byte == ascii::del) {  // what most terminals send for Backspace
        Emit(keys, ascii::backspace);
    } else if (byte < 0x80) {
        // NUL, Esc and DEL were taken out by the tests above, so their order matters. Other
        // control codes, Enter and Tab among them, pass unchanged.
        Emit(keys, byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        // The lead byte gives the highest bits and the number of bytes to come. C0 and C1 could
        // only begin overlong forms, and F5 and above lie beyond Unicode, so the three ranges
        // leave them out.
        d.state = State::utf8;
        d.codePoint = byte & 0x1F;
        d.continuationBytes = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        d.state = State::utf8;
        d.codePoint = byte & 0x0F;
        d.continuationBytes = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        d.state = State::utf8;
        d.codePoint = byte & 0x07;
        d.continuationBytes = 3;
    }
    // any other byte cannot begin a character: dropped
}

// The byte broke a sequence off: the sequence is dropped and the byte counts on its own.
void Restart(TerminalKeyDecoder& d, std::uint8_t byte, std::vector<PcKey>& keys) {
    // Ground does not touch the state for a plain byte, so without this the decoder would stay
    // inside the broken sequence.
    Reset(d);
    Ground(d, byte, keys);
}
}  // namespace

void FeedTerminalByte(TerminalKeyDecoder& d, std::uint8_t byte, std::vector<PcKey>& keys) {
    switch (d.state) {
        case State::ground: Ground(d, byte, keys); return;
        case State::escape:
            if (byte == code::csiIntroducer || byte == code::ss3Introducer) {
                Collect(d, byte);
                d.state = byte == code::csiIntroducer ? State::csi : State::ss3;
                return;
            }
            if (const std::uint8_t scanCode = AltScanCode(byte); scanCode != 0) {
                EmitExtended(keys, scanCode);
                Reset(d);
                return;
            }
            // Esc and then another key: both are keys.
            Emit(keys, ascii::escape);
            Restart(d, byte, keys);
            return;
        case State::csi:
            if (d.length == 1 && byte == code::csiIntroducer) {
                Collect(d, byte);
                d.state = State::linuxFunction;
            } else if (IsFinal(byte)) {
                DecodeCsi(d, byte, keys);
                Reset(d);
            } else if (byte >= code::firstParameter && byte <= code::lastParameter) {
                Collect(d, byte);
            } else {
                Restart(d, byte, keys);
            }
            return;
        case State::ss3:
        case State::linuxFunction:
            if (!IsFinal(byte)) {
                Restart(d, byte, keys);
                return;
            }
            if (d.state == State::ss3) {
                if (const std::uint8_t scanCode = LetterScanCode(byte); scanCode != 0) EmitExtended(keys, scanCode);
            } else if (byte >= 'A' && byte < 'A' + linuxFunctionKeys.size()) {
                EmitExtended(keys, linuxFunctionKeys[byte - 'A']);
            }
            Reset(d);
            return;
        case State::utf8:
            if ((byte & 0xC0) != 0x80) {
                Restart(d, byte, keys);
                return;
            }
            d.codePoint = (d.codePoint << 6) | (byte & 0x3F);
            if (--d.continuationBytes == 0) {
                // A character the PC's set lacks still counts as one typed, never as a broken byte;
                // an overlong ASCII form is no character.
                const std::uint8_t pc = Cp437HighByteFor(d.codePoint);
                if (d.codePoint >= 0x80) Emit(keys, pc != 0 ? pc : '?');
                Reset(d);
            }
            return;
    }
}

// Also true in the middle of a UTF-8 character, when a flush yields no key.
bool TerminalKeyPending(const TerminalKeyDecoder& d) { return d.state != State::ground; }

void FlushTerminalKeys(TerminalKeyDecoder& d, std::vector<PcKey>& keys) {
    // The bytes held back were keys after all: ESC [ 1 comes out as Esc, "[" and "1". A partial
    // character or an overflowed sequence cannot be given back whole, so it is dropped.
    if (d.state != State::ground && d.state != State::utf8 && !d.overflowed) {
        Emit(keys, ascii::escape);
        for (std::size_t i = 0; i < d.length; ++i) Emit(keys, d.sequence[i]);
    }
    Reset(d);
}
