/*
 * Keeps every font, DIB section and memory DC in one process-wide table keyed by integer handles.
 * Add hands out rising handles and stores each object in a variant. The Find and Remove functions
 * succeed only when the handle holds the requested kind, so a DC handle passed as a font is simply
 * not found. Stock fonts are not in the map: a handle is recognised by comparing it with
 * GetStockObject, and each stock font is built on first lookup and then kept. None of these
 * functions locks; the public GDI calls take Lock() first.
 */
#include "gdi_objects.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <variant>

#include "layout_cache.h"

namespace gdi {
namespace {

// Handles count up from here, clear of the window layer's stock values
// (0x7D0000 and up) and of the placeholder bitmap.
constexpr uintptr_t kFirstHandle = 0x01000000;
// Each Add takes next and then advances it by 4, so handles run 0x01000000, 0x01000004 and so on.
constexpr uintptr_t kHandleStep = 4;
constexpr uintptr_t kPlaceholderBitmap = 0x7C0001;

using Object = std::variant<std::shared_ptr<Font>, std::shared_ptr<Dib>, std::unique_ptr<Dc>>;

struct Table {
  std::unordered_map<uintptr_t, Object> objects;
  uintptr_t next = kFirstHandle;
  // Indexed by stock object index; an entry stays null until that stock font is first looked up.
  std::array<std::shared_ptr<Font>, DEFAULT_GUI_FONT + 1> stockFonts;

  uintptr_t Add(Object object) {
    uintptr_t handle = next;
    next += kHandleStep;
    objects.emplace(handle, std::move(object));
    return handle;
  }
};

Table& Objects() {
  static Table* table = new Table;  // lives as long as the process: DCs may be deleted at exit
  return *table;
}

uintptr_t Key(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

// Every index not listed, SYSTEM_FONT among them, gets the bold 16-pixel System face.
LOGFONTA StockDescription(int index) {
  LOGFONTA d{};
  auto face = [&d](const char* name) { std::strncpy(d.lfFaceName, name, LF_FACESIZE - 1); };
  switch (index) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      d.lfHeight = index == ANSI_FIXED_FONT ? 12 : 16;
      d.lfWeight = FW_NORMAL;
      d.lfCharSet = index == OEM_FIXED_FONT ? OEM_CHARSET : SHIFTJIS_CHARSET;
      d.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      face(index == ANSI_FIXED_FONT ? "Courier" : "Terminal");
      break;
    case ANSI_VAR_FONT:
      d.lfHeight = 12;
      d.lfWeight = FW_NORMAL;
      d.lfCharSet = ANSI_CHARSET;
      d.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      face("MS Sans Serif");
      break;
    case DEFAULT_GUI_FONT:
      d.lfHeight = -12;
      d.lfWeight = FW_NORMAL;
      d.lfCharSet = SHIFTJIS_CHARSET;
      d.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      face("MS UI Gothic");
      break;
    default:  // SYSTEM_FONT, DEVICE_DEFAULT_FONT
      d.lfHeight = 16;
      d.lfWeight = FW_BOLD;
      d.lfCharSet = SHIFTJIS_CHARSET;
      d.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      face("System");
      break;
  }
  return d;
}

bool IsStockFontIndex(int index) {
  // The palette index, which lies inside the font range, is excluded.
  return (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT) && index != DEFAULT_PALETTE;
}

// The stock index of a handle the window layer's GetStockObject gave, or -1.
int StockIndex(HGDIOBJ handle) {
  if (!handle) return -1;
  // Each call asks GetStockObject for every index from WHITE_BRUSH to DEFAULT_GUI_FONT and
  // compares the handles.
  for (int index = WHITE_BRUSH; index <= DEFAULT_GUI_FONT; ++index) {
    if (GetStockObject(index) == handle) return index;
  }
  return -1;
}

template <typename T>
T* Get(uintptr_t key) {
  auto& objects = Objects().objects;
  auto it = objects.find(key);
  if (it == objects.end()) return nullptr;
  // A key that exists but holds another kind also gives null, through get_if.
  return std::get_if<T>(&it->second);
}

}  // namespace

std::mutex& Lock() {
  // Allocated and never destroyed, like the table, so the lock stays usable while the process
  // exits.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

Font::~Font() {
  if (pango) pango_font_description_free(pango);
}

Dib::~Dib() {
  if (surface) cairo_surface_destroy(surface);
  // The surface is destroyed first because it points into bits.
  std::free(bits);
}

// Defined here, where layout_cache.h makes LayoutCacheEntry complete, so the unique_ptrs in
// layouts can be destroyed.
Dc::Dc() = default;
Dc::~Dc() = default;

HBITMAP PlaceholderBitmap() { return reinterpret_cast<HBITMAP>(kPlaceholderBitmap); }

HGDIOBJ AddFont(std::shared_ptr<Font> font) {
  return reinterpret_cast<HGDIOBJ>(Objects().Add(std::move(font)));
}
HGDIOBJ AddDib(std::shared_ptr<Dib> dib) { return reinterpret_cast<HGDIOBJ>(Objects().Add(std::move(dib))); }
HDC AddDc(std::unique_ptr<Dc> dc) { return reinterpret_cast<HDC>(Objects().Add(std::move(dc))); }

std::shared_ptr<Font> FindFont(HGDIOBJ handle) {
  // Table entries take priority; only after that is the handle matched against the stock objects.
  if (auto* font = Get<std::shared_ptr<Font>>(Key(handle))) return *font;
  int index = StockIndex(handle);
  if (!IsStockFontIndex(index)) return nullptr;
  auto& stock = Objects().stockFonts[static_cast<size_t>(index)];
  // Made on first request and kept for the life of the process, so every lookup of one stock font
  // shares the same Font and its realised face.
  if (!stock) stock = std::make_shared<Font>(StockDescription(index));
  return stock;
}

std::shared_ptr<Dib> FindDib(HGDIOBJ handle) {
  auto* dib = Get<std::shared_ptr<Dib>>(Key(handle));
  return dib ? *dib : nullptr;
}

Dc* FindDc(HDC handle) {
  auto* dc = Get<std::unique_ptr<Dc>>(Key(handle));
  return dc ? dc->get() : nullptr;
}

bool RemoveFont(HGDIOBJ handle) {
  if (!Get<std::shared_ptr<Font>>(Key(handle))) return false;
  Objects().objects.erase(Key(handle));
  return true;
}

bool RemoveDib(HGDIOBJ handle) {
  if (!Get<std::shared_ptr<Dib>>(Key(handle))) return false;
  Objects().objects.erase(Key(handle));
  return true;
}

bool RemoveDc(HDC handle) {
  if (!Get<std::unique_ptr<Dc>>(Key(handle))) return false;
  Objects().objects.erase(Key(handle));
  return true;
}

bool IsStockObject(HGDIOBJ handle) {
  // The placeholder counts as stock, so DeleteObject answers TRUE for it.
  return handle == PlaceholderBitmap() || StockIndex(handle) >= 0;
}

}  // namespace gdi
