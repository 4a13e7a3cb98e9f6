// Plays the session that the project's pictures show, in a kinshu.exe of its
// own, and saves two pictures of the window: four amounts entered and a
// Total, with the list left as a user leaves it (the entry box emptied by the
// last Input, no row selected), and the same list scrolled to its right end,
// where the 10, 5 and 1-yen columns are. The release workflow runs it on
// Windows; the test command runs it under Wine.
//   kinshu_picture OUT.bmp [KINSHU.EXE]   (the second picture: OUT-right.bmp)
// It drives the program with messages (the entry box's text, the buttons'
// clicks), so that no other window on the desktop can take its keys, and
// draws the window with PrintWindow, which does not need it in front.
#include "acceptance/Driver.h"
#include "app/Globals.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Whether a picture holds more than one colour.
bool Drawn(const unsigned char* bits, DWORD size) {
  for (DWORD i = 3; i < size; ++i)
    if (bits[i] != bits[i % 3])
      return true;
  return false;
}

// A 24-bit bottom-up BMP of the window. PrintWindow draws it wherever it is;
// where it draws nothing (Wine, whose PrintWindow sends WM_PRINT with this
// process's device context to the other process), the window is brought to
// the front and copied from the screen instead.
bool SaveWindow(HWND window, const std::string& path) {
  RECT r;
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  const DWORD stride = (width * 3 + 3) & ~3, size = stride * height;
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  void* bits = NULL;
  HDC screen = GetDC(NULL);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap =
      CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                       DIB_RGB_COLORS, &bits, NULL, 0);
  if (bitmap == NULL) {
    ReleaseDC(NULL, screen);
    DeleteDC(dc);
    return false;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  // PW_RENDERFULLCONTENT (2): the window as the compositor shows it.
  PrintWindow(window, dc, 2);
  GdiFlush();
  const char* how = "PrintWindow";
  if (!Drawn(static_cast<unsigned char*>(bits), size)) {
    SetForegroundWindow(window);
    RedrawWindow(window, NULL, NULL,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(300);
    BitBlt(dc, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    how = "a copy of the screen";
  }
  ReleaseDC(NULL, screen);
  SelectObject(dc, old);
  DeleteDC(dc);
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42; // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + size;
  std::vector<char> data(file.bfSize);
  std::memcpy(&data[0], &file, sizeof file);
  std::memcpy(&data[sizeof file], &header, sizeof header);
  std::memcpy(&data[file.bfOffBits], bits, size);
  DeleteObject(bitmap);
  if (!Drawn(reinterpret_cast<unsigned char*>(&data[file.bfOffBits]), size))
    return false;
  HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
  DWORD written = 0;
  bool saved = out != INVALID_HANDLE_VALUE &&
               WriteFile(out, &data[0], file.bfSize, &written, NULL) &&
               written == file.bfSize;
  if (out != INVALID_HANDLE_VALUE)
    saved = CloseHandle(out) && saved;
  if (saved)
    std::printf("%s (%dx%d, drawn by %s)\n", path.c_str(), width, height, how);
  return saved;
}

// Clears the selection that the Total leaves, as a click on the list's empty
// part does. LVM_SETITEMSTATE reads its item through a pointer, which the
// system does not carry across processes: the item is placed in kinshu's.
bool ClearSelection(HANDLE process, HWND list) {
  void* remote = VirtualAllocEx(process, NULL, sizeof(LVITEMA),
                                MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (remote == NULL)
    return false;
  LVITEMA item = {};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  DWORD_PTR done = 0;
  const bool ok =
      WriteProcessMemory(process, remote, &item, sizeof item, NULL) &&
      SendMessageTimeoutA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 10000,
                          &done) != 0 &&
      done != 0;
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return ok;
}

int Fail(const char* what) {
  std::fprintf(stderr, "kinshu_picture: %s\n", what);
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3)
    return Fail("usage: kinshu_picture OUT.bmp [KINSHU.EXE]");
  const std::string out = argv[1];
  const std::string right = out.substr(0, out.rfind('.')) + "-right.bmp";
  driver::Kinshu kinshu("", argc == 3 ? argv[2] : driver::DefaultProgramPath());
  if (!kinshu.ok())
    return Fail("kinshu's window did not appear");
  for (const char* amount : {"12345", "88888", "4000", "999"}) {
    kinshu.Paste(amount);
    kinshu.Click(IDC_INPUT);
  }
  kinshu.Click(IDC_TOTAL);
  if (kinshu.Rows() != 5 || !kinshu.EntryText().empty() ||
      !kinshu.TakeBoxes().empty())
    return Fail("after four Inputs and a Total the list does not hold 5 rows "
                "with the box empty and no message shown");
  HWND list = kinshu.control(IDC_RESULTS);
  if (!ClearSelection(kinshu.process(), list))
    return Fail("the rows that the Total selected could not be cleared");
  Sleep(300);
  if (!SaveWindow(kinshu.main(), out))
    return Fail("the window could not be drawn and saved");
  // LVM_SCROLL takes its distance in its arguments: no pointer to carry.
  SendMessageTimeoutA(list, LVM_SCROLL, 2000, 0, SMTO_NORMAL, 10000, NULL);
  Sleep(300);
  if (!SaveWindow(kinshu.main(), right))
    return Fail("the scrolled window could not be drawn and saved");
  PostMessageA(kinshu.main(), WM_CLOSE, 0, 0);
  if (kinshu.WaitForExit() != 0)
    return Fail("kinshu did not end with exit code 0 after WM_CLOSE");
  return 0;
}
