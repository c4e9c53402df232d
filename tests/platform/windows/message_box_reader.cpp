// A test's hands on Windows (under Wine): finds the message box titled
// TITLE among the desktop's windows, prints its text in UTF-8 and closes it
// with its OK button, as a person reading it would. It looks every 50 ms
// until TIMEOUT_MS have passed, and waits as long for the box to go.
//
//   message_box_reader TITLE TIMEOUT_MS
//
// Exit code 0 when a box was read and closed, 1 when none came in time, 64
// for wrong arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The control holding a message box's text, in the system's own dialog.
constexpr int MESSAGE_TEXT_ID = 0xFFFF;

std::string utf8_of(const std::wstring& text) {
    const int size = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), size, nullptr, 0, nullptr, nullptr);
    std::string out(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
    if (needed > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), size, out.data(), needed, nullptr, nullptr);
    }
    return out;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr || count != 3) {
        std::fputs("usage: message_box_reader TITLE TIMEOUT_MS\n", stderr);
        return 64;
    }
    const std::wstring title = args[1];
    const DWORD timeout_ms = static_cast<DWORD>(std::wcstoul(args[2], nullptr, 10));
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        // #32770: the class of every dialog, a message box's included.
        HWND box = FindWindowW(L"#32770", title.c_str());
        // Shown only once its text is in: a box found while it is being
        // made may have an empty one still.
        HWND text =
            box != nullptr && IsWindowVisible(box) ? GetDlgItem(box, MESSAGE_TEXT_ID) : nullptr;
        std::wstring words(4096, L'\0');
        const int length = text != nullptr
                               ? GetWindowTextW(text, words.data(), static_cast<int>(words.size()))
                               : 0;
        if (length > 0) {
            words.resize(static_cast<size_t>(length));
            std::fputs((utf8_of(words) + "\n").c_str(), stdout);
            std::fflush(stdout);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            // Gone before the next reader looks, so that it reads the next box.
            while (IsWindow(box) && GetTickCount64() < deadline) {
                Sleep(50);
            }
            return IsWindow(box) ? 1 : 0;
        }
        if (GetTickCount64() >= deadline) {
            std::fputs("no message box came\n", stderr);
            return 1;
        }
        Sleep(50);
    }
}
