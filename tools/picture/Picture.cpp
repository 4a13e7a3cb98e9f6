// Plays the session that the project's pictures show, in a kinshu.exe of its
// own, and saves three pictures of the window: four pay amounts entered and a
// Total, with the list left as a user leaves it (the entry box emptied by the
// last Input, no row selected), the same list scrolled to its right end,
// where the 10, 5 and 1-yen columns are, and scrolled back with the amount
// column widened as a double click on its header's border widens it. The
// release workflow runs it on Windows; the test command runs it under Wine. It
// holds the pair to what a picture of kinshu must be before it ends well, and
// checks a saved pair on its own too:
//   kinshu_picture OUT.bmp [KINSHU.EXE]   (then OUT-right.bmp, OUT-wide.bmp)
//   kinshu_picture --check LEFT.bmp RIGHT.bmp
// It drives the program with messages (the entry box's text, the buttons'
// clicks), so that no other window on the desktop can take its keys, and
// draws the window with PrintWindow, which does not need it in front.
#include "acceptance/Driver.h"
#include "app/Globals.h"
#include "app/MainWindow.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A picture's pixels, rows from the top, 3 bytes (blue, green, red) each,
// without the padding that a BMP's rows carry.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  const unsigned char* Row(int y) const { return &pixels[y * width * 3]; }
};

// The number of colours in rows [top, bottom).
size_t Colours(const Picture& p, int top, int bottom) {
  std::set<DWORD> seen;
  for (int y = top; y < bottom && y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const unsigned char* c = p.Row(y) + x * 3;
      seen.insert(c[0] | c[1] << 8 | c[2] << 16);
    }
  return seen.size();
}

bool SameRows(const Picture& a, const Picture& b, int top, int bottom) {
  return std::memcmp(a.Row(top), b.Row(top),
                     static_cast<size_t>(bottom - top) * a.width * 3) == 0;
}

// What a pair of pictures of kinshu must be, wherever it was taken: the
// window's visible size (its outer size, less at most the invisible edges
// that Windows 10 and later draw around a frame), drawn, its caption with
// its title drawn, the caption, box and buttons the same in both, and the
// list scrolled in the second. "" where the pair passes, else what fails.
std::string CheckPair(const Picture& left, const Picture& right) {
  char why[160];
  if (left.width != right.width || left.height != right.height)
    return "the two pictures are not of one size";
  if (left.width > kWindowWidth || left.width < kWindowWidth - 16 ||
      left.height > kWindowHeight || left.height < kWindowHeight - 8) {
    std::snprintf(why, sizeof why,
                  "the picture is %dx%d, not kinshu's window (%dx%d)",
                  left.width, left.height, kWindowWidth, kWindowHeight);
    return why;
  }
  for (const Picture* p : {&left, &right}) {
    const size_t all = Colours(*p, 0, p->height), caption = Colours(*p, 0, 16);
    if (all < 16 || caption < 3) {
      std::snprintf(why, sizeof why,
                    "the %s picture has %u colours, %u in its caption: %s",
                    p == &left ? "first" : "second", static_cast<unsigned>(all),
                    static_cast<unsigned>(caption),
                    all < 16 ? "nothing was drawn"
                             : "its caption was not drawn");
      return why;
    }
  }
  if (!SameRows(left, right, 0, 70))
    return "the window's top differs between the two pictures";
  if (SameRows(left, right, 120, 300))
    return "the list did not scroll in the second picture";
  return "";
}

// A 24-bit RGB bitmap's header; rows bottom-up where HEIGHT is positive.
BITMAPINFOHEADER Rgb24(int width, int height) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  return header;
}

// A BMP file of a picture: 24 bits, rows bottom-up, each padded to 4 bytes.
std::vector<char> BmpData(const Picture& p) {
  const DWORD stride = (p.width * 3 + 3) & ~3, size = stride * p.height;
  BITMAPFILEHEADER file = {};
  const BITMAPINFOHEADER header = Rgb24(p.width, p.height);
  file.bfType = 0x4D42; // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + size;
  std::vector<char> data(file.bfSize);
  std::memcpy(&data[0], &file, sizeof file);
  std::memcpy(&data[sizeof file], &header, sizeof header);
  for (int y = 0; y < p.height; ++y)
    std::memcpy(&data[file.bfOffBits + (p.height - 1 - y) * stride], p.Row(y),
                p.width * 3);
  return data;
}

// Reads a 24-bit BMP (as BmpData writes them); false for anything else.
bool ReadBmp(const char* path, Picture& p) {
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(
      NULL, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  DIBSECTION dib;
  const bool read = bitmap != NULL &&
                    GetObjectA(bitmap, sizeof dib, &dib) == sizeof dib &&
                    dib.dsBmih.biBitCount == 24 && dib.dsBmih.biHeight > 0;
  if (read) {
    p.width = dib.dsBm.bmWidth;
    p.height = dib.dsBm.bmHeight;
    p.pixels.resize(static_cast<size_t>(p.width) * p.height * 3);
    for (int y = 0; y < p.height; ++y) // rows bottom-up, as in the file
      std::memcpy(&p.pixels[static_cast<size_t>(y) * p.width * 3],
                  static_cast<const unsigned char*>(dib.dsBm.bmBits) +
                      static_cast<size_t>(p.height - 1 - y) *
                          dib.dsBm.bmWidthBytes,
                  p.width * 3);
  }
  if (bitmap != NULL)
    DeleteObject(bitmap);
  return read;
}

// The window's visible bounds: DWM's extended frame bounds where there are
// any (Windows 10 and later draw invisible edges around a frame, which
// GetWindowRect includes), else its rectangle.
RECT VisibleBounds(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  typedef HRESULT(WINAPI * GetAttribute)(HWND, DWORD, PVOID, DWORD);
  if (HMODULE dwm = LoadLibraryA("dwmapi.dll")) {
    GetAttribute get = reinterpret_cast<GetAttribute>(
        reinterpret_cast<void*>(GetProcAddress(dwm, "DwmGetWindowAttribute")));
    RECT frame;
    const DWORD kExtendedFrameBounds = 9; // DWMWA_EXTENDED_FRAME_BOUNDS
    if (get != NULL &&
        SUCCEEDED(get(window, kExtendedFrameBounds, &frame, sizeof frame)) &&
        frame.right > frame.left && frame.bottom > frame.top)
      r = frame;
    FreeLibrary(dwm);
  }
  return r;
}

// Brings the window to the front, and says whether it is there: a copy of
// the screen shows it only then.
bool InFront(HWND window) {
  for (int tries = 0; tries < 20; ++tries) {
    SetForegroundWindow(window);
    RedrawWindow(window, NULL, NULL,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN |
                     RDW_UPDATENOW);
    Sleep(100);
    if (GetForegroundWindow() == window)
      return true;
  }
  return false;
}

// The window's visible bounds, drawn. PrintWindow draws it wherever it is;
// where it fails or draws nothing (Wine, whose PrintWindow sends WM_PRINT
// with this process's device context to the other process), the window is
// brought to the front and copied from the screen instead. Says how, or
// why it could not.
bool TakePicture(HWND window, Picture& p, std::string& how) {
  RECT outer, r = VisibleBounds(window);
  GetWindowRect(window, &outer);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  BITMAPINFOHEADER header = Rgb24(width, -height); // top-down
  void* bits = NULL;
  HDC screen = GetDC(NULL);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap =
      CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                       DIB_RGB_COLORS, &bits, NULL, 0);
  bool taken = bitmap != NULL;
  if (taken) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    p.width = r.right - r.left;
    p.height = r.bottom - r.top;
    const int dx = r.left - outer.left, dy = r.top - outer.top;
    const DWORD stride = (width * 3 + 3) & ~3;
    auto visible = [&]() {
      p.pixels.resize(static_cast<size_t>(p.width) * p.height * 3);
      for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.pixels[static_cast<size_t>(y) * p.width * 3],
                    static_cast<unsigned char*>(bits) + (y + dy) * stride +
                        dx * 3,
                    p.width * 3);
    };
    // PW_RENDERFULLCONTENT (2): the window as the compositor shows it.
    const BOOL printed = PrintWindow(window, dc, 2);
    GdiFlush();
    visible();
    how = "PrintWindow";
    if (!printed || Colours(p, 0, p.height) < 2) {
      how = printed ? "a copy of the screen (PrintWindow drew one colour)"
                    : "a copy of the screen (PrintWindow failed)";
      if (!InFront(window)) {
        how =
            "kinshu could not be brought to the front for a copy of the screen";
        taken = false;
      } else {
        BitBlt(dc, dx, dy, p.width, p.height, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        visible();
      }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  ReleaseDC(NULL, screen);
  DeleteDC(dc);
  return taken;
}

bool Save(const Picture& p, const std::string& path) {
  const std::vector<char> data = BmpData(p);
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == NULL)
    return false;
  const bool written =
      std::fwrite(&data[0], 1, data.size(), out) == data.size();
  return std::fclose(out) == 0 && written;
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

// Takes the window's picture and saves it, saying how it was drawn.
bool TakeAndSave(HWND window, const std::string& path, Picture& p) {
  std::string how;
  if (!TakePicture(window, p, how)) {
    std::fprintf(stderr, "kinshu_picture: %s\n", how.c_str());
    return false;
  }
  if (!Save(p, path))
    return false;
  std::printf("%s (%dx%d, drawn by %s)\n", path.c_str(), p.width, p.height,
              how.c_str());
  return true;
}

int Check(const Picture& left, const Picture& right, const std::string& shown) {
  const std::string why = CheckPair(left, right);
  if (!why.empty())
    return Fail(("the pictures are not kinshu's: " + why).c_str());
  std::printf(
      "%s: kinshu's window, drawn, with its caption, the list scrolled\n",
      shown.c_str());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--check") == 0) {
    Picture left, right;
    if (!ReadBmp(argv[2], left) || !ReadBmp(argv[3], right))
      return Fail("the pictures cannot be read as 24-bit BMPs");
    return Check(left, right, std::string(argv[2]) + " and " + argv[3]);
  }
  if (argc < 2 || argc > 3)
    return Fail("usage: kinshu_picture OUT.bmp [KINSHU.EXE] | "
                "kinshu_picture --check LEFT.bmp RIGHT.bmp");
  const std::string out = argv[1];
  const std::string stem = out.substr(0, out.rfind('.'));
  const std::string right = stem + "-right.bmp", wide = stem + "-wide.bmp";
  driver::Kinshu kinshu("", argc == 3 ? argv[2] : driver::DefaultProgramPath());
  if (!kinshu.ok())
    return Fail("kinshu's window did not appear");
  for (const char* amount : {"312000", "285400", "248765", "204000"}) {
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
  Picture first, second;
  if (!TakeAndSave(kinshu.main(), out, first))
    return Fail("the window could not be drawn and saved");
  // LVM_SCROLL takes its distance in its arguments: no pointer to carry.
  SendMessageTimeoutA(list, LVM_SCROLL, 2000, 0, SMTO_NORMAL, 10000, NULL);
  Sleep(300);
  if (!TakeAndSave(kinshu.main(), right, second))
    return Fail("the scrolled window could not be drawn and saved");
  // A double click on a header's border sizes its column to the widest
  // text in it (LVSCW_AUTOSIZE): the SUM row's whole amount.
  Picture widened;
  SendMessageTimeoutA(list, LVM_SCROLL, static_cast<WPARAM>(-2000), 0,
                      SMTO_NORMAL, 10000, NULL);
  SendMessageTimeoutA(list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE, SMTO_NORMAL,
                      10000, NULL);
  Sleep(300);
  if (!TakeAndSave(kinshu.main(), wide, widened))
    return Fail("the widened window could not be drawn and saved");
  if (SameRows(first, widened, 120, 300))
    return Fail("the amount column did not widen in the third picture");
  PostMessageA(kinshu.main(), WM_CLOSE, 0, 0);
  if (kinshu.WaitForExit() != 0)
    return Fail("kinshu did not end with exit code 0 after WM_CLOSE");
  return Check(first, second, out + " and " + right);
}
