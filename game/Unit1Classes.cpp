/*
 * Supplies the tables by which the form reader turns a stored form into live objects: setters for
 * the input component's properties, and the handlers and component pointers of the main window
 * that the form refers to by name. Form1Class ties them together and registers TQUOREX before it
 * builds the window's class. The tables are function-local statics, built on first use and kept
 * for the rest of the run.
 */
#include "game/Unit1Classes.h"

#include <array>
#include <limits>
#include <string_view>

#include "game/Unit1.h"
#include "input/Quorex.h"

namespace {

const TPropertyTableOf<TQUOREX>& QuorexProperties() {
  static const TPropertyTableOf<TQUOREX> table = [] {
    TPropertyTableOf<TQUOREX> t;
    t.Property("DebugOption", [](TQUOREX& q, const TFormValue& v, TFormReader& r) {
      static constexpr std::array<std::string_view, 3> names{"dioHaltOnError", "dioDebugMessage",
                                                             "dioExceptOnError"};
      // The set travels as a bare bit pattern, so the order of names must match the bits FromBits
      // expects. SetDebugOption is called, not a plain assignment, because it also updates the
      // global error flags.
      q.SetDebugOption(TQUORDebugOption::FromBits(static_cast<std::uint8_t>(r.Set(v, names))));
    });
    t.Property("DeadZone", [](TQUOREX& q, const TFormValue& v, TFormReader& r) {
      q.DeadZone = static_cast<std::int32_t>(r.Integer(v, std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max()));
    });
    t.Property("AutoInitialize", [](TQUOREX& q, const TFormValue& v, TFormReader& r) {
      q.AutoInitialize = r.Boolean(v);
    });
    t.Property("BackGround", [](TQUOREX& q, const TFormValue& v, TFormReader& r) {
      q.BackGround = r.Boolean(v);
    });
    return t;
  }();
  return table;
}

const TPropertyTableOf<TForm1>& Form1Properties() {
  static const TPropertyTableOf<TForm1> table = [] {
    TPropertyTableOf<TForm1> t;
    t.Inherit(FormProperties());
    return t;
  }();
  return table;
}

}  // namespace

const TFormClass& Form1Class() {
  static const TFormClassOf<TForm1> formClass = [] {
    RegisterComponentClass("TQUOREX", QuorexProperties());
    TFormClassOf<TForm1> c("TForm1", Form1Properties());
    c.Method("DXTimerTimer", &TForm1::DXTimerTimer)
        .Method("FormCreate", &TForm1::FormCreate)
        .Method("FormClose", &TForm1::FormClose)
        .Field("DXDraw", &TForm1::DXDraw)
        .Field("DXSpriteEngine", &TForm1::DXSpriteEngine)
        .Field("DXTimer", &TForm1::DXTimer)
        .Field("DXImageList", &TForm1::DXImageList)
        .Field("QUOREX", &TForm1::QUOREX);
    return c;
  }();
  return formClass;
}
