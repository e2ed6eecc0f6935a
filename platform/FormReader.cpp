/*
 * Turns the text description of a form into live components with their properties set. ReadForm
 * drives it: TParser pulls tokens one at a time from TLexer, creates the component for a nested
 * object through the class registry, packs a property's right-hand side into a TFormValue and
 * gives it to the class's property table. The table's setter calls back into TFormReader, which
 * checks the value's kind and range and converts it. References between components are kept as
 * fixups and applied once the whole text is read, and only then does Loaded run, on the form
 * first. A mistake in the text ends the reading with an EFormError that names the source and the
 * line.
 */
#include "platform/FormReader.h"

#include <array>
#include <cctype>
#include <limits>

#include "platform/DXClass.h"
#include "platform/DXSprite.h"
#include "platform/Resources.h"

// --- tokens --------------------------------------------------------------------------------

namespace {

// One lexical unit. A default-made token is End, which is what the lexer returns once the text is
// used up, however often it is asked.
struct TToken {
  enum class TKind { Name, Integer, String, Symbol, Binary, End };
  TKind Kind = TKind::End;
  // Strings are stored without their quotes and with doubled quotes already reduced to one.
  std::string Text;  // Name, String, Symbol; Binary: the hex digits
  std::int64_t Integer = 0;
  int Line = 1;
};

// Cuts the text into tokens on demand, looking no further ahead than one character. It keeps only
// a view of the text, so the text must outlive it; tokens hold copies. Bounds are tested against
// the view's size, since an embedded file need not end in a zero byte.
class TLexer {
 public:
  TLexer(std::string_view text, const TFormReader& reader) : FText(text), FReader(reader) {}

  TToken Next() {
    // Blanks go first so that the token gets the line it starts on, not the line where the
    // previous one ended.
    SkipBlanks();
    TToken token;
    token.Line = FLine;
    if (FPos >= FText.size()) return token;
    const char c = FText[FPos];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      token.Kind = TToken::TKind::Name;
      // Dotted names address nested settings: Display.FixedSize, Picture.Data.
      while (FPos < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[FPos])) ||
                                     FText[FPos] == '_' || FText[FPos] == '.'))
        token.Text += FText[FPos++];
      return token;
    }
    // The first character alone decides the kind, so a sign or a $ must start a number; neither
    // means anything else in this format.
    if (c == '-' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) return Number();
    if (c == '\'') return String();
    if (c == '{') return Binary();
    // These become one-character tokens. Line ends are mere blanks, so the parser finds where a
    // value stops from these symbols and from the next name.
    if (std::string_view(":=[],<>").find(c) != std::string_view::npos) {
      token.Kind = TToken::TKind::Symbol;
      token.Text = std::string(1, c);
      ++FPos;
      return token;
    }
    FReader.Fail(FLine, std::string("unexpected character '") + c + "'");
  }

 private:
  // Counts lines as it passes them. Binary, which reads across line ends itself, has to count them
  // too, or the lines named in later errors would be too small.
  void SkipBlanks() {
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '\n') ++FLine;
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      ++FPos;
    }
  }

  // Reads an optional minus, an optional $ for hexadecimal, then digits, in that order and without
  // blanks between: -$10 is -16, while $-10 and "- 5" fail as numbers without digits.
  TToken Number() {
    TToken token;
    token.Kind = TToken::TKind::Integer;
    token.Line = FLine;
    bool negative = false;
    if (FText[FPos] == '-') {
      negative = true;
      ++FPos;
    }
    const bool hex = FPos < FText.size() && FText[FPos] == '$';
    if (hex) ++FPos;
    const std::size_t start = FPos;
    std::uint64_t value = 0;
    while (FPos < FText.size() && (hex ? std::isxdigit(static_cast<unsigned char>(FText[FPos]))
                                       : std::isdigit(static_cast<unsigned char>(FText[FPos])))) {
      const char d = FText[FPos++];
      const int digit = std::isdigit(static_cast<unsigned char>(d))
                            ? d - '0'
                            : std::tolower(static_cast<unsigned char>(d)) - 'a' + 10;
      // For $1F the value goes from 1 to 1 * 16 + 15 = 31. The limit is tested after each digit,
      // so the value before a step is at most 0xFFFFFFFF and the 64-bit product cannot overflow.
      // 4294967295 passes and 4294967296 is refused; the limit is on the magnitude, before the
      // sign is applied.
      value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
      if (value > 0xFFFFFFFFull) FReader.Fail(FLine, "number out of range");
    }
    if (FPos == start) FReader.Fail(FLine, "number without digits");
    // Without this check 12ab would be read as the number 12 followed by the name ab.
    if (FPos < FText.size() &&
        (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_'))
      FReader.Fail(FLine, "malformed number");
    token.Integer = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    return token;
  }

  // Reads a quoted text that must close on its own line. A quote inside it is written twice:
  // 'It''s' gives It's, '' gives an empty text and '''' gives a single quote. Other bytes are
  // copied as they stand, so UTF-8 text passes through unchanged.
  TToken String() {
    TToken token;
    token.Kind = TToken::TKind::String;
    token.Line = FLine;
    ++FPos;
    for (;;) {
      if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
        FReader.Fail(token.Line, "unterminated string");
      const char c = FText[FPos++];
      if (c != '\'') {
        token.Text += c;
        continue;
      }
      // A quote directly after a quote is part of the text; anything else, or the end of the
      // input, means the text was closed.
      if (FPos < FText.size() && FText[FPos] == '\'') {
        token.Text += '\'';
        ++FPos;
        continue;
      }
      return token;
    }
  }

  // Collects the hex digits between braces, dropping blanks and line ends, and leaves the
  // conversion to bytes to TParser::Value. An unclosed brace is reported at the line that opened
  // it, a wrong character at its own line.
  TToken Binary() {
    TToken token;
    token.Kind = TToken::TKind::Binary;
    token.Line = FLine;
    ++FPos;
    for (;;) {
      if (FPos >= FText.size()) FReader.Fail(token.Line, "unterminated binary data");
      const char c = FText[FPos++];
      if (c == '}') break;
      if (c == '\n') ++FLine;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      if (!std::isxdigit(static_cast<unsigned char>(c)))
        FReader.Fail(FLine, "binary data holds a character that is no hex digit");
      token.Text += c;
    }
    // Two digits make a byte. TParser::Value takes the digits in pairs and relies on this check
    // and on the digit check above.
    if (token.Text.size() % 2 != 0) FReader.Fail(token.Line, "binary data of an odd length");
    return token;
  }

  std::string_view FText;
  const TFormReader& FReader;
  std::size_t FPos = 0;
  int FLine = 1;
};

// --- the platform's component classes -----------------------------------------------------

const TPropertyTableOf<TDXDraw>& DXDrawProperties() {
  static const TPropertyTableOf<TDXDraw> table = [] {
    TPropertyTableOf<TDXDraw> t;
    t.Property("AutoInitialize", [](TDXDraw& d, const TFormValue& v, TFormReader& r) {
      d.AutoInitialize = r.Boolean(v);
    });
    t.Property("SurfaceWidth", [](TDXDraw& d, const TFormValue& v, TFormReader& r) {
      // The range is checked before the cast, so the narrowing to int cannot change the value.
      d.SurfaceWidth = static_cast<int>(r.Integer(v, 1, 16384));
    });
    t.Property("SurfaceHeight", [](TDXDraw& d, const TFormValue& v, TFormReader& r) {
      d.SurfaceHeight = static_cast<int>(r.Integer(v, 1, 16384));
    });
    // The drawing surface always fills its window's client area and its back surface always
    // has the control's size; other values would promise what it does not do.
    t.Property("Align", [](TDXDraw&, const TFormValue& v, TFormReader& r) {
      static constexpr std::array<std::string_view, 6> names{"alNone", "alTop",   "alBottom",
                                                             "alLeft", "alRight", "alClient"};
      // Enumeration answers the position in the list, and alClient stands at 5. The list must keep
      // its order, or another alignment would pass.
      if (r.Enumeration(v, names) != 5)
        r.Fail(v.Line, "TDXDraw fills its window: Align must be alClient");
    });
    t.Property("AutoSize", [](TDXDraw&, const TFormValue& v, TFormReader& r) {
      if (!r.Boolean(v))
        r.Fail(v.Line, "TDXDraw sizes its surface to the control: AutoSize must be True");
    });
    // In a window only doWaitVBlank and doCenter count, and presenting always waits for the
    // next frame and the surface is as large as the control; full-screen and 3D modes do not
    // exist here.
    t.Property("Options", [](TDXDraw&, const TFormValue& v, TFormReader& r) {
      static constexpr std::array<std::string_view, 15> names{
          "doFullScreen", "doNoWindowChange",  "doAllowReboot",
          "doWaitVBlank", "doAllowPalette256", "doSystemMemory",
          "doStretch",    "doCenter",          "doFlip",
          "do3D",         "doDirectX7Mode",    "doRetainedMode",
          "doHardware",   "doSelectDriver",    "doZBuffer"};
      // Bit i stands for the name at position i: [doWaitVBlank, doCenter] gives bits 3 and 7, that
      // is 136. The two tests below look at bit 0, doFullScreen, and bit 9, do3D, so inserting a
      // name in the list would shift what they test. The remaining options are checked for
      // spelling and then dropped.
      const std::uint32_t options = r.Set(v, names);
      if ((options & 1u) != 0) r.Fail(v.Line, "doFullScreen is not available");
      if ((options & (1u << 9)) != 0) r.Fail(v.Line, "do3D is not available");
    });
    // Settings of full-screen display modes, which a window never uses.
    auto displayFlag = [](TDXDraw&, const TFormValue& v, TFormReader& r) { r.Boolean(v); };
    t.Property("Display.FixedBitCount", displayFlag);
    t.Property("Display.FixedRatio", displayFlag);
    t.Property("Display.FixedSize", displayFlag);
    return t;
  }();
  return table;
}

const TPropertyTableOf<TDXSpriteEngine>& DXSpriteEngineProperties() {
  static const TPropertyTableOf<TDXSpriteEngine> table = [] {
    TPropertyTableOf<TDXSpriteEngine> t;
    t.Property("DXDraw", [](TDXSpriteEngine& e, const TFormValue& v, TFormReader& r) {
      // The TDXDraw may stand further down in the form, so the setter is handed over to run later,
      // in ReadForm. It refers to the engine itself, which has to live until then; the form owns
      // it.
      r.Reference<TDXDraw>(v, [&e](TDXDraw* d) { e.SetDXDraw(d); });
    });
    return t;
  }();
  return table;
}

const TPropertyTableOf<TDXTimer>& DXTimerProperties() {
  static const TPropertyTableOf<TDXTimer> table = [] {
    TPropertyTableOf<TDXTimer> t;
    t.Property("ActiveOnly", [](TDXTimer& d, const TFormValue& v, TFormReader& r) {
      d.ActiveOnly = r.Boolean(v);
    });
    t.Property("Enabled", [](TDXTimer& d, const TFormValue& v, TFormReader& r) {
      d.SetEnabled(r.Boolean(v));
    });
    // Ticks come with every idle call, paced by the presents; a timer interval would promise a
    // slower beat that nothing keeps.
    t.Property("Interval", [](TDXTimer&, const TFormValue& v, TFormReader& r) {
      if (r.Integer(v, 0, 0xFFFFFFFF) != 0)
        r.Fail(v.Line, "TDXTimer ticks on every idle call: Interval must be 0");
    });
    t.Property("OnTimer", [](TDXTimer& d, const TFormValue& v, TFormReader& r) {
      d.OnTimer = r.Handler<TDXTimerEvent>(v);
    });
    return t;
  }();
  return table;
}

const TPropertyTableOf<TPictureCollectionItem>& PictureItemProperties() {
  using TItem = TPictureCollectionItem;
  static const TPropertyTableOf<TItem> table = [] {
    TPropertyTableOf<TItem> t;
    t.Property("Name", [](TItem& i, const TFormValue& v, TFormReader& r) { i.Name = r.String(v); });
    // Makes a setter for one int member. The member pointer is captured by value because the
    // setter stays in the table long after this call has returned.
    auto size = [](int TItem::*field) {
      return [field](TItem& i, const TFormValue& v, TFormReader& r) {
        i.*field = static_cast<int>(r.Integer(v, 0, 65535));
      };
    };
    t.Property("PatternWidth", size(&TItem::PatternWidth));
    t.Property("PatternHeight", size(&TItem::PatternHeight));
    t.Property("SkipWidth", size(&TItem::SkipWidth));
    t.Property("SkipHeight", size(&TItem::SkipHeight));
    t.Property("SystemMemory", [](TItem& i, const TFormValue& v, TFormReader& r) {
      i.SystemMemory = r.Boolean(v);
    });
    t.Property("Transparent",
               [](TItem& i, const TFormValue& v, TFormReader& r) { i.Transparent = r.Boolean(v); });
    t.Property("TransparentColor", [](TItem& i, const TFormValue& v, TFormReader& r) {
      i.TransparentColor = r.Color(v);
    });
    t.Property("Picture.Data", [](TItem& i, const TFormValue& v, TFormReader& r) {
      // The picture's own error knows nothing of the form, so it is turned into a form error that
      // gives the line and the embedded file's name.
      try {
        i.Picture.LoadFromBytes(r.Embedded(v, "TDIB"));
      } catch (const EInvalidGraphic& error) {
        r.Fail(v.Line, v.Text + ": " + error.Message);
      }
    });
    return t;
  }();
  return table;
}

const TPropertyTableOf<TDXImageList>& DXImageListProperties() {
  static const TPropertyTableOf<TDXImageList> table = [] {
    TPropertyTableOf<TDXImageList> t;
    t.Property("DXDraw", [](TDXImageList& l, const TFormValue& v, TFormReader& r) {
      r.Reference<TDXDraw>(v, [&l](TDXDraw* d) { l.SetDXDraw(d); });
    });
    t.Property("Items.ColorTable", [](TDXImageList& l, const TFormValue& v, TFormReader& r) {
      const std::vector<std::uint8_t>& bytes = r.Binary(v);
      // The sizes must agree exactly, since the copy below writes as many bytes as the form holds:
      // 1024 bytes, or 2048 hex digits between the braces.
      if (bytes.size() != sizeof l.Items.ColorTable)
        r.Fail(v.Line, "the colour table holds 256 entries of 4 bytes");
      std::copy(bytes.begin(), bytes.end(), l.Items.ColorTable);
    });
    // Each item in the form appends a fresh element to the list, and the item's properties are
    // then set on that element through PictureItemProperties.
    t.Collection<TPictureCollectionItem>(
        "Items", [](TDXImageList& l) -> TPictureCollectionItem& { return l.Items.Add(); },
        PictureItemProperties());
    return t;
  }();
  return table;
}

// Maps class names, as spelt in a form, to the way to create them. It is filled with the
// platform's own classes on first use, so it is complete even when a registration comes in before
// any form is read.
std::map<std::string, TComponentClass>& Registry() {
  static std::map<std::string, TComponentClass> registry = [] {
    std::map<std::string, TComponentClass> r;
    // T is deduced from the table, so a class cannot be registered with the property table of
    // another one.
    auto add = [&r]<class T>(std::string name, const TPropertyTableOf<T>& table) {
      r[name] = TComponentClass{name,
                                [](TComponent* owner) {
                                  T* component = new T(owner);
                                  // Two addresses of one object: the first as TComponent for
                                  // naming and ownership, the second as the T itself, which the
                                  // property table works on. They are kept apart because
                                  // converting to a base class may change the address.
                                  return std::pair<TComponent*, void*>(component, component);
                                },
                                &table};
    };
    add("TDXDraw", DXDrawProperties());
    add("TDXSpriteEngine", DXSpriteEngineProperties());
    add("TDXTimer", DXTimerProperties());
    add("TDXImageList", DXImageListProperties());
    return r;
  }();
  return registry;
}

}  // namespace

// Adds a class that forms may then use. A name already present is replaced, one of the platform's
// own included, so registration has to come before the forms that need it are read.
void RegisterComponentClass(TComponentClass componentClass) {
  std::string name = componentClass.ClassName;
  Registry()[name] = std::move(componentClass);
}

// Null for an unknown name, which the parser reports with its line. The match is case-sensitive.
// The pointer stays valid when more classes are registered, as map entries do not move.
const TComponentClass* FindComponentClass(const std::string& className) {
  auto& registry = Registry();
  auto it = registry.find(className);
  return it == registry.end() ? nullptr : &it->second;
}

const TPropertyTableOf<TForm>& FormProperties() {
  static const TPropertyTableOf<TForm> table = [] {
    TPropertyTableOf<TForm> t;
    t.Property("Caption",
               [](TForm& f, const TFormValue& v, TFormReader& r) { f.Caption = r.String(v); });
    // Makes a setter for one int member with its own lower limit: positions may be negative, while
    // a client area is at least 1 pixel wide and high.
    auto number = [](int TForm::*field, std::int64_t min) {
      return [field, min](TForm& f, const TFormValue& v, TFormReader& r) {
        f.*field = static_cast<int>(r.Integer(v, min, 32767));
      };
    };
    t.Property("Left", number(&TForm::Left, -32768));
    t.Property("Top", number(&TForm::Top, -32768));
    t.Property("ClientWidth", number(&TForm::ClientWidth, 1));
    t.Property("ClientHeight", number(&TForm::ClientHeight, 1));
    t.Property("BorderStyle", [](TForm& f, const TFormValue& v, TFormReader& r) {
      static constexpr std::array<std::string_view, 4> names{"bsNone", "bsSingle", "bsSizeable",
                                                             "bsDialog"};
      // The position is cast straight to TBorderStyle, so the list must follow the order of that
      // enumeration.
      f.BorderStyle = static_cast<TBorderStyle>(r.Enumeration(v, names));
    });
    t.Property("BorderIcons", [](TForm& f, const TFormValue& v, TFormReader& r) {
      static constexpr std::array<std::string_view, 3> names{"biSystemMenu", "biMinimize",
                                                             "biMaximize"};
      // Three names set bits 0 to 2, so the result is at most 7 and fits the byte.
      f.BorderIcons = static_cast<std::uint8_t>(r.Set(v, names));
    });
    // OnCreate runs once the form is complete: the form's creator calls it after reading.
    t.Property("OldCreateOrder", [](TForm&, const TFormValue& v, TFormReader& r) {
      if (r.Boolean(v)) r.Fail(v.Line, "OldCreateOrder = True is not supported");
    });
    t.Property("OnCreate", [](TForm& f, const TFormValue& v, TFormReader& r) {
      f.OnCreate = r.Handler<TNotifyEvent>(v);
    });
    t.Property("OnClose", [](TForm& f, const TFormValue& v, TFormReader& r) {
      f.OnClose = r.Handler<TCloseEvent>(v);
    });
    return t;
  }();
  return table;
}

// --- values --------------------------------------------------------------------------------

TFormReader::TFormReader(TForm& form, const TFormClass& formClass, std::string sourceName)
    : FForm(form), FFormClass(formClass), FSourceName(std::move(sourceName)) {}

// Always throws. Callers rely on that: many go on as if the value were proven good, and several
// functions have no return after it.
void TFormReader::Fail(int line, const std::string& what) const {
  throw EFormError(FSourceName + " line " + std::to_string(line) + ": " + what);
}

// The result refers into `value` and is valid only as long as that lives, which in the parser is
// until the property has been set. String and Binary return references in the same way.
const std::string& TFormReader::Identifier(const TFormValue& value) const {
  if (value.Kind != TFormValue::TKind::Identifier) Fail(value.Line, "a name is expected here");
  return value.Text;
}

// Only these two spellings count; "true" in lower case is refused, and so are 0 and 1.
bool TFormReader::Boolean(const TFormValue& value) const {
  if (value.Kind == TFormValue::TKind::Identifier) {
    if (value.Text == "True") return true;
    if (value.Text == "False") return false;
  }
  Fail(value.Line, "True or False is expected here");
}

std::int64_t TFormReader::Integer(const TFormValue& value, std::int64_t min,
                                  std::int64_t max) const {
  if (value.Kind != TFormValue::TKind::Integer) Fail(value.Line, "a number is expected here");
  if (value.Integer < min || value.Integer > max)
    Fail(value.Line, std::to_string(value.Integer) + " is out of range (" + std::to_string(min) +
                         " to " + std::to_string(max) + ")");
  return value.Integer;
}

const std::string& TFormReader::String(const TFormValue& value) const {
  if (value.Kind != TFormValue::TKind::String) Fail(value.Line, "a quoted text is expected here");
  return value.Text;
}

// Returns the position of the name in `names`, so the caller's list defines what the numbers mean.
int TFormReader::Enumeration(const TFormValue& value,
                             std::span<const std::string_view> names) const {
  const std::string& name = Identifier(value);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  Fail(value.Line, "unknown value '" + name + "'");
}

// Each element sets the bit of its position in `names`; an empty set gives 0, and an element
// written twice counts once. A list may hold 32 names at most, one for each bit of the result.
std::uint32_t TFormReader::Set(const TFormValue& value,
                               std::span<const std::string_view> names) const {
  if (value.Kind != TFormValue::TKind::Set) Fail(value.Line, "a set [...] is expected here");
  std::uint32_t bits = 0;
  for (const std::string& item : value.Items) {
    std::size_t i = 0;
    while (i < names.size() && names[i] != item) ++i;
    if (i == names.size()) Fail(value.Line, "unknown set element '" + item + "'");
    bits |= 1u << i;
  }
  return bits;
}

TRGB TFormReader::Color(const TFormValue& value) const {
  if (value.Kind == TFormValue::TKind::Integer) {
    // Stored as $00BBGGRR; negative values name system colours, which have no fixed value.
    const auto c = static_cast<std::uint32_t>(Integer(value, 0, 0xFFFFFF));
    return TRGB{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                static_cast<std::uint8_t>(c >> 16)};
  }
  static const std::map<std::string, TRGB, std::less<>> names{
      {"clBlack", {0, 0, 0}},      {"clMaroon", {128, 0, 0}},    {"clGreen", {0, 128, 0}},
      {"clOlive", {128, 128, 0}},  {"clNavy", {0, 0, 128}},      {"clPurple", {128, 0, 128}},
      {"clTeal", {0, 128, 128}},   {"clGray", {128, 128, 128}},  {"clSilver", {192, 192, 192}},
      {"clRed", {255, 0, 0}},      {"clLime", {0, 255, 0}},      {"clYellow", {255, 255, 0}},
      {"clBlue", {0, 0, 255}},     {"clFuchsia", {255, 0, 255}}, {"clAqua", {0, 255, 255}},
      {"clWhite", {255, 255, 255}}};
  const std::string& name = Identifier(value);
  auto it = names.find(name);
  if (it == names.end()) Fail(value.Line, "unknown colour '" + name + "'");
  return it->second;
}

const std::vector<std::uint8_t>& TFormReader::Binary(const TFormValue& value) const {
  if (value.Kind != TFormValue::TKind::Binary)
    Fail(value.Line, "binary data {...} is expected here");
  return value.Bytes;
}

// Finds the embedded file named by a value such as TDIB 'name'. The class is compared before the
// lookup, so data of the wrong class is reported as such even when the file does not exist. The
// bytes are not copied here.
std::span<const std::uint8_t> TFormReader::Embedded(const TFormValue& value,
                                                    std::string_view className) const {
  if (value.Kind != TFormValue::TKind::Embedded)
    Fail(value.Line, std::string(className) + " 'file' is expected here");
  if (value.ClassName != className)
    Fail(value.Line,
         "data of class " + value.ClassName + " where " + std::string(className) + " is expected");
  const std::span<const std::uint8_t> bytes = FindResource(value.Text);
  // An embedded file of no bytes cannot be told from a missing one and is refused as well.
  if (bytes.empty()) Fail(value.Line, "no embedded file '" + value.Text + "'");
  return bytes;
}

// --- reading -------------------------------------------------------------------------------

namespace {

// A recursive-descent parser that always holds the next unread token in FToken. A method starts
// with FToken on the first token of its part and leaves it on the first one after. Properties take
// effect as soon as they are read, so a failure leaves the form partly filled.
class TParser {
 public:
  TParser(std::string_view text, TFormReader& reader, TForm& form, const TFormClass& formClass)
      : FLexer(text, reader), FReader(reader), FForm(form), FFormClass(formClass) {
    // The methods below expect a token to be loaded already. This call can throw, when the text
    // starts with something no token begins with.
    Advance();
  }

  // Reads the form's own object and its components; returns them in form order.
  std::vector<TComponent*> ReadRoot() {
    const auto [name, className, line] = ObjectHeader();
    if (className != FFormClass.ClassName)
      FReader.Fail(line, "the form is of class " + FFormClass.ClassName + ", not " + className);
    // The name is set before the body is read because ChildObject compares the components' names
    // with it.
    FForm.Name = name;
    // The table works on an untyped pointer, so Self supplies the address that belongs to
    // FFormClass.Properties.
    ObjectBody(TPropertyTarget{FFormClass.Self(FForm), FFormClass.Properties}, className);
    if (FToken.Kind != TToken::TKind::End) FReader.Fail(FToken.Line, "text after the form's end");
    return FCreated;
  }

 private:
  struct THeader {
    std::string Name;
    std::string ClassName;
    int Line;
  };

  void Advance() { FToken = FLexer.Next(); }
  bool IsName(std::string_view text) const {
    return FToken.Kind == TToken::TKind::Name && FToken.Text == text;
  }
  bool IsSymbol(char c) const {
    return FToken.Kind == TToken::TKind::Symbol && FToken.Text.size() == 1 && FToken.Text[0] == c;
  }
  void Expect(char c) {
    if (!IsSymbol(c)) FReader.Fail(FToken.Line, std::string("'") + c + "' is expected here");
    Advance();
  }
  std::string ExpectName(const char* what) {
    if (FToken.Kind != TToken::TKind::Name)
      FReader.Fail(FToken.Line, std::string(what) + " is expected here");
    std::string name = FToken.Text;
    Advance();
    return name;
  }

  THeader ObjectHeader() {
    if (!IsName("object")) FReader.Fail(FToken.Line, "'object' is expected here");
    // Kept before Advance, which moves on to the next token, so that errors about this object
    // point to the line of its "object".
    const int line = FToken.Line;
    Advance();
    std::string name = ExpectName("a component name");
    Expect(':');
    std::string className = ExpectName("a class name");
    return {std::move(name), std::move(className), line};
  }

  // Properties and nested objects up to the object's "end".
  void ObjectBody(const TPropertyTarget& target, const std::string& className) {
    for (;;) {
      // The words end and object arrive as ordinary names, so they have to be recognised before a
      // name is taken for a property.
      if (IsName("end")) {
        Advance();
        return;
      }
      if (IsName("object")) {
        ChildObject();
        continue;
      }
      if (FToken.Kind != TToken::TKind::Name)
        FReader.Fail(FToken.Line, "a property name, 'object' or 'end' is expected here");
      Property(target, className);
    }
  }

  // Creates one component, binds it to the form's field and reads its body, in which further
  // objects may be nested. Nesting is not recorded: a nested component is also owned by the form
  // and joins the same flat list, after the one that encloses it.
  void ChildObject() {
    const auto [name, className, line] = ObjectHeader();
    const TComponentClass* componentClass = FindComponentClass(className);
    if (componentClass == nullptr) FReader.Fail(line, "unknown class '" + className + "'");
    // Names are unique over the whole form, the form's own included, so a reference can mean only
    // one component.
    if (name == FForm.Name) FReader.Fail(line, "duplicate name '" + name + "'");
    for (TComponent* other : FCreated)
      if (other->Name == name) FReader.Fail(line, "duplicate name '" + name + "'");
    // Owned by the form from here on, so that an error further down frees it with the form.
    const auto [component, object] = componentClass->Create(&FForm);
    component->Name = name;
    FCreated.push_back(component);
    // A component without a field of its name is fine and is simply owned by the form. Where there
    // is a field, it is bound before the properties are read, and a refusal means that the field's
    // type does not fit the component.
    if (auto field = FFormClass.Fields.find(name); field != FFormClass.Fields.end())
      if (!field->second(FForm, component))
        FReader.Fail(line, "field '" + name + "' of " + FFormClass.ClassName + " does not hold a " +
                               className);
    ObjectBody(TPropertyTarget{object, componentClass->Properties}, className);
  }

  void Property(const TPropertyTarget& target, const std::string& className) {
    const int line = FToken.Line;
    const std::string name = ExpectName("a property name");
    Expect('=');
    // A collection is read item by item into the object and never becomes a TFormValue, so it
    // branches off before Value is called.
    if (IsSymbol('<')) {
      if (!target.Table->HasCollection(name))
        FReader.Fail(line, className + " has no collection property '" + name + "'");
      Advance();
      CollectionItems(target, name, className);
      return;
    }
    // The value is read in full before the name is looked up, so a malformed value is reported
    // ahead of an unknown property.
    const TFormValue value = Value();
    if (!target.Table->SetProperty(target.Object, name, value, FReader))
      FReader.Fail(line, className + " has no property '" + name + "'");
  }

  // Reads items up to the closing '>', with FToken just past the '<'. An empty <> adds nothing.
  // Property reads the contents of an item too, so an item may hold a collection of its own.
  void CollectionItems(const TPropertyTarget& owner, const std::string& name,
                       const std::string& className) {
    while (!IsSymbol('>')) {
      if (!IsName("item")) FReader.Fail(FToken.Line, "'item' or '>' is expected here");
      Advance();
      const TPropertyTarget item = owner.Table->AddItem(owner.Object, name);
      // Names the item in errors, for instance "TDXImageList.Items item has no property ...".
      const std::string itemClass = className + "." + name + " item";
      while (!IsName("end")) {
        if (FToken.Kind != TToken::TKind::Name)
          FReader.Fail(FToken.Line, "a property name or 'end' is expected here");
        Property(item, itemClass);
      }
      Advance();
    }
    Advance();
  }

  // Reads one value and decides its kind from the shape of the tokens alone. Whether that kind
  // suits the property is found out later, when the setter asks TFormReader for a number, a text
  // and so on.
  TFormValue Value() {
    TFormValue value;
    value.Line = FToken.Line;
    switch (FToken.Kind) {
      case TToken::TKind::Integer:
        value.Kind = TFormValue::TKind::Integer;
        value.Integer = FToken.Integer;
        Advance();
        return value;
      case TToken::TKind::String:
        value.Kind = TFormValue::TKind::String;
        value.Text = FToken.Text;
        Advance();
        return value;
      case TToken::TKind::Binary:
        value.Kind = TFormValue::TKind::Binary;
        // The digits FF00 become the bytes 255 and 0. The lexer has let through only hex digits,
        // an even number of them, so each pair is whole and stoi cannot fail.
        for (std::size_t i = 0; i < FToken.Text.size(); i += 2)
          value.Bytes.push_back(
              static_cast<std::uint8_t>(std::stoi(FToken.Text.substr(i, 2), nullptr, 16)));
        Advance();
        return value;
      case TToken::TKind::Name:
        value.Text = FToken.Text;
        Advance();
        // A class name followed by a file name: data of that class from an embedded file.
        if (FToken.Kind == TToken::TKind::String) {
          value.Kind = TFormValue::TKind::Embedded;
          // The name read first turns out to be the class, so it moves over before Text takes the
          // file's name.
          value.ClassName = std::move(value.Text);
          value.Text = FToken.Text;
          Advance();
        } else {
          value.Kind = TFormValue::TKind::Identifier;
        }
        return value;
      case TToken::TKind::Symbol:
        if (IsSymbol('[')) {
          value.Kind = TFormValue::TKind::Set;
          Advance();
          // [] is a valid empty set. After a comma another element must follow, so [a,] is
          // refused. The element names are compared with the known ones only in TFormReader::Set.
          if (!IsSymbol(']')) {
            value.Items.push_back(ExpectName("a set element"));
            while (IsSymbol(',')) {
              Advance();
              value.Items.push_back(ExpectName("a set element"));
            }
          }
          Expect(']');
          return value;
        }
        break;
      case TToken::TKind::End:
        break;
    }
    FReader.Fail(FToken.Line, "a value is expected here");
  }

  TLexer FLexer;
  TFormReader& FReader;
  TForm& FForm;
  const TFormClass& FFormClass;
  TToken FToken;
  // In the order of the text, an enclosing component before those nested in it. The form owns the
  // components; this list only points to them.
  std::vector<TComponent*> FCreated;
};

}  // namespace

// Fills `form` from `text`; `sourceName` serves only the error messages. When it throws, Loaded
// has been called on nothing, and the components created so far remain with the form that owns
// them.
void ReadForm(TForm& form, const TFormClass& formClass, std::string_view text,
              const std::string& sourceName) {
  TFormReader reader(form, formClass, sourceName);
  TParser parser(text, reader, form, formClass);
  const std::vector<TComponent*> components = parser.ReadRoot();

  // References may point forward, so they are resolved only now.
  for (const TFormReader::TFixup& fixup : reader.FFixups) {
    TComponent* target = nullptr;
    // At most one component matches, as the parser refused duplicates. The form itself is not in
    // the list, so a reference to its name fails.
    for (TComponent* component : components)
      if (component->Name == fixup.Name) target = component;
    if (target == nullptr) reader.Fail(fixup.Line, "no component named '" + fixup.Name + "'");
    fixup.Apply(target);
  }

  // All properties and references are in place by now, so a Loaded method can count on the other
  // components being set up.
  form.Loaded();
  for (TComponent* component : components) component->Loaded();
}

// Reads the form from an embedded file. A missing or empty one is reported without a line number,
// there being no text to point into. The text is viewed in place, not copied.
void ReadFormResource(TForm& form, const TFormClass& formClass, const std::string& resourceName) {
  const std::span<const std::uint8_t> bytes = FindResource(resourceName);
  if (bytes.empty()) throw EFormError("no embedded form '" + resourceName + "'");
  ReadForm(form, formClass,
           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
           resourceName);
}
