// The main window built from its stored form: start-up order, the components in form order
// with their settings and pictures, the handlers wired by name; and the reader's refusal of
// broken forms, naming what is wrong and where.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeDirectInput.h"
#include "FileText.h"
#include "SimHarness.h"
#include "WorkingFolder.h"
#include "game/Unit1.h"
#include "input/Quorex.h"
#include "platform/DIB.h"
#include "platform/FormReader.h"
#include "platform/Forms.h"
#include "platform/Resources.h"

namespace fs = std::filesystem;

namespace {

// What the first box of the start-up saw of the program at the moment it opened.
struct TStartupBox {
  // Apart from Seed, the defaults differ from what the start-up test expects, so a value the hook
  // failed to fill in cannot pass: WindowVisible starts true and must be false, HighScore starts
  // at 0xFF and must be 0.
  TMessageBoxRequest Request;
  bool WindowVisible = true;
  bool DevicesOpen = false;
  bool TimerAttached = false;
  std::uint32_t Seed = 0;
  std::uint8_t HighScore = 0xFF;
};

std::vector<TStartupBox> gStartupBoxes;
std::unique_ptr<TFakeDirectInput> gInput;
std::unique_ptr<TApplication> gApplication;
fs::path gFolder;

// Starts the program as its entry does, in an empty working folder: the application titled
// "Zelvrand", then the main window from its stored form; errors go to the error box.
class TStartupEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sim::SetEnvironment("SDL_VIDEODRIVER", "dummy");
    FWork = std::make_unique<TWorkingFolder>("zelvrand-form");
    gFolder = FWork->Path();

    // The fake devices have to stand ready before CreateForm, because the input component opens
    // its devices while the form is loading.
    gInput = std::make_unique<TFakeDirectInput>();
    gApplication = std::make_unique<TApplication>();
    Application->Initialize();
    Application->Title = "Zelvrand";
    // A mark far above the 86,400,000 milliseconds of a day. The start-up test asks for a smaller
    // seed, which shows that seeding took place before the box opened.
    RandSeed = 0xDEADBEEF;
    // Takes a snapshot at the moment the box would open, as the state may have changed by the time
    // a test runs. The null checks allow for a box that opens before Form1 or its components
    // exist.
    Application->MessageBoxHook = [](const TMessageBoxRequest& request) {
      TStartupBox box;
      box.Request = request;
      box.WindowVisible = Form1 != nullptr && Form1->Visible();
      box.DevicesOpen = Form1 != nullptr && Form1->QUOREX != nullptr &&
                        Form1->QUOREX->Keyboard != nullptr && Form1->QUOREX->Mouse != nullptr;
      box.TimerAttached = static_cast<bool>(Application->OnIdle);
      box.Seed = RandSeed;
      box.HighScore = HighScore;
      gStartupBoxes.push_back(box);
    };
    // An error while loading is handed on as the program would do it, instead of stopping the
    // whole test run. Form1 may then stay null, which the StoredForm fixture checks.
    try {
      Application->CreateForm(Form1);
    } catch (const std::exception& error) {
      Application->HandleException(error);
    }
    Application->MessageBoxHook = [](const TMessageBoxRequest&) {};
  }
  // The application goes before the fake input, because taking down a window releases its devices,
  // and those live in gInput. Form1 is merely cleared here, so that no stale pointer stays behind.
  void TearDown() override {
    gApplication.reset();
    Form1 = nullptr;
    gInput.reset();
    FWork.reset();
  }

 private:
  std::unique_ptr<TWorkingFolder> FWork;
};

::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new TStartupEnvironment);

TEST(StartUp, CreateHandlerRunsOnTheCompleteWindowBeforeItIsShown) {
  ASSERT_NE(Form1, nullptr);
  EXPECT_EQ(Application->MainForm(), Form1);
  ASSERT_EQ(gStartupBoxes.size(), 1u);
  const TStartupBox& box = gStartupBoxes[0];
  EXPECT_EQ(box.Request.Text, "ファイル Lank.dat は開けません.");
  EXPECT_EQ(box.Request.Caption, "Zelvrand");
  EXPECT_EQ(box.Request.Flags, static_cast<std::uint32_t>(MB_ICONSTOP));
  EXPECT_FALSE(box.WindowVisible);
  EXPECT_TRUE(box.DevicesOpen) << "the input component opens its devices while loading";
  EXPECT_TRUE(box.TimerAttached) << "the frame timer attaches itself while loading";
  // Seeded from the milliseconds since midnight before the file was tried.
  EXPECT_LT(box.Seed, 24u * 60 * 60 * 1000);
  EXPECT_EQ(box.HighScore, 0);
  // HandlersWiredByName writes this file, so the check depends on running before that test, as the
  // order of definition gives.
  EXPECT_FALSE(fs::exists(gFolder / "Lank.dat")) << "reading creates no file";
}

// Every test of the stored form needs the window that the start-up built.
class StoredForm : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below may use Form1
  // without a check of their own.
  void SetUp() override { ASSERT_NE(Form1, nullptr) << "the main window was not created"; }
};

TEST_F(StoredForm, WindowSettings) {
  EXPECT_EQ(Form1->Name, "Form1");
  EXPECT_EQ(Form1->Caption, "Zelvrand");
  EXPECT_EQ(Form1->ClientWidth, 480);
  EXPECT_EQ(Form1->ClientHeight, 584);
  EXPECT_EQ(Form1->Left, 249);
  EXPECT_EQ(Form1->Top, 80);
  EXPECT_EQ(Form1->BorderStyle, TBorderStyle::bsSingle);
  EXPECT_EQ(Form1->BorderIcons, biSystemMenu);
}

TEST_F(StoredForm, ComponentsInFormOrderWithTheirSettings) {
  ASSERT_EQ(Form1->ComponentCount(), 5);
  // The published fields and the Components list are two ways to the same objects. Comparing
  // pointers shows that the reader filled the fields with the objects it created and kept the
  // order of the form.
  const TComponent* expected[] = {Form1->DXDraw, Form1->DXSpriteEngine, Form1->DXTimer,
                                  Form1->DXImageList, Form1->QUOREX};
  const char* names[] = {"DXDraw", "DXSpriteEngine", "DXTimer", "DXImageList", "QUOREX"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(expected[i], nullptr) << names[i];
    EXPECT_EQ(Form1->Components(i), expected[i]) << names[i];
    EXPECT_EQ(Form1->Components(i)->Name, names[i]);
    EXPECT_EQ(Form1->Components(i)->Owner(), Form1);
  }

  EXPECT_TRUE(Form1->DXDraw->AutoInitialize);
  EXPECT_EQ(Form1->DXDraw->SurfaceWidth, 480);
  EXPECT_EQ(Form1->DXDraw->SurfaceHeight, 584);
  EXPECT_EQ(Form1->DXSpriteEngine->DXDraw(), Form1->DXDraw);
  EXPECT_TRUE(Form1->DXTimer->Enabled());
  EXPECT_TRUE(Form1->DXTimer->ActiveOnly);
  EXPECT_EQ(Form1->DXImageList->DXDraw(), Form1->DXDraw);

  TQUOREX& quorex = *Form1->QUOREX;
  EXPECT_EQ(quorex.DebugOption(), TQUORDebugOption{dioHaltOnError});
  EXPECT_TRUE(HaltOnErrorFlag);
  EXPECT_FALSE(DebugMessageFlag);
  EXPECT_FALSE(ExceptOnErrorFlag);
  EXPECT_EQ(quorex.DeadZone, 30);
  EXPECT_TRUE(quorex.AutoInitialize);
  EXPECT_FALSE(quorex.BackGround);
}

TEST_F(StoredForm, FourPicturesFromTheAssets) {
  TPictureCollection& items = Form1->DXImageList->Items;
  ASSERT_EQ(items.Count(), 4);
  struct TExpected {
    const char* Name;
    const char* File;
    int Size;
    TRGB Transparent;
  };
  const TExpected expected[] = {{"Enemy", "Enemy.bmp", 20, {255, 255, 255}},
                                {"Player", "Player.bmp", 13, {0, 0, 0}},
                                {"Bullet", "Bullet.bmp", 9, {0, 0, 0}},
                                {"BulletEx", "BulletEx.bmp", 9, {0, 0, 0}}};
  for (int i = 0; i < 4; ++i) {
    const TPictureCollectionItem& item = items[i];
    const TExpected& e = expected[i];
    EXPECT_EQ(item.Name, e.Name);
    // With the pattern sizes at 0 the item counts as one picture, so Width and Height below give
    // the full 20, 13 or 9 pixels.
    EXPECT_EQ(item.PatternWidth, 0) << e.Name;
    EXPECT_EQ(item.PatternHeight, 0) << e.Name;
    EXPECT_EQ(item.SkipWidth, 0) << e.Name;
    EXPECT_EQ(item.SkipHeight, 0) << e.Name;
    EXPECT_FALSE(item.SystemMemory) << e.Name;
    EXPECT_TRUE(item.Transparent) << e.Name;
    EXPECT_EQ(item.TransparentColor, e.Transparent) << e.Name;
    EXPECT_EQ(item.Width(), e.Size) << e.Name;
    EXPECT_EQ(item.Height(), e.Size) << e.Name;
    // Loads the named file again through the bitmap reader alone and compares depth, palette and
    // pixels, so an item that took its picture from another file is noticed.
    TDIB asset;
    asset.LoadFromBytes(FindResource(e.File));
    EXPECT_EQ(item.Picture.BitCount(), asset.BitCount()) << e.Name;
    EXPECT_EQ(item.Picture.Palette(), asset.Palette()) << e.Name;
    EXPECT_EQ(item.Picture.Bits(), asset.Bits()) << e.Name;
  }
  for (std::uint8_t byte : items.ColorTable) ASSERT_EQ(byte, 0);
}

TEST_F(StoredForm, HandlersWiredByName) {
  // Makes the handlers' Lank.dat and the one reached through gFolder the same file, wherever an
  // earlier test left the current folder.
  fs::current_path(gFolder);
  // OnCreate reads the best level.
  WriteFile(gFolder / "Lank.dat", "12\r\n");
  ASSERT_TRUE(Form1->OnCreate);
  Form1->OnCreate(Form1);
  EXPECT_EQ(HighScore, 12);

  // OnClose writes it and leaves the close action alone.
  HighScore = 34;
  ASSERT_TRUE(Form1->OnClose);
  TCloseAction action = TCloseAction::caFree;
  Form1->OnClose(Form1, action);
  EXPECT_EQ(action, TCloseAction::caFree);
  EXPECT_EQ(ReadFile(gFolder / "Lank.dat"), "34\r\n");

  // OnTimer is the frame tick: it polls the input and draws the title screen.
  Form1->Show();
  ASSERT_NE(Form1->DXDraw->Surface(), nullptr);
  ASSERT_TRUE(Form1->DXTimer->OnTimer);
  // Taken just before the tick, because earlier work may have polled the keyboard; the difference
  // must be exactly one.
  const int polls = gInput->CountOf("keyboard", "GetDeviceState");
  Form1->DXTimer->OnTimer(Form1->DXTimer, 16);
  EXPECT_EQ(gInput->CountOf("keyboard", "GetDeviceState"), polls + 1);
  // One pixel inside the title's drawing and one on the bare background: together they tell a
  // drawn screen from a surface of one colour.
  EXPECT_EQ(Form1->DXDraw->Surface()->Pixel(200, 300), (TRGB{255, 255, 255}));
  EXPECT_EQ(Form1->DXDraw->Surface()->Pixel(10, 10), (TRGB{0, 0, 0}));
}

TEST_F(StoredForm, WindowAndComponentsGoTogether) {
  // A second window from the same stored form, so that the running one stays.
  const std::size_t before = gInput->Objects().size();
  auto* form = new TForm1(nullptr);
  EXPECT_EQ(form->ComponentCount(), 5);
  const auto& objects = gInput->Objects();
  ASSERT_GT(objects.size(), before) << "loading opened the devices";
  // The form has no owner, so it is deleted by hand. The fake keeps its device objects after their
  // last release, which allows their counts to be read afterwards.
  delete form;
  for (std::size_t i = before; i < objects.size(); ++i) {
    EXPECT_EQ(objects[i]->References, 0) << objects[i]->Name;
    EXPECT_EQ(objects[i]->Releases, 1) << objects[i]->Name;
  }
}

// --- the reader on forms of its own -------------------------------------------------------

std::vector<std::string> gLoaded;

// Notes the order of the after-load steps and what its reference held at that moment.
class TRecorder : public TComponent {
 public:
  using TComponent::TComponent;
  // Writes one entry per component, such as "First->Last" when Partner is set and "Middle" when it
  // is not. A missing arrow for a stored reference would mean that Loaded ran before the
  // references were resolved.
  void Loaded() override {
    TComponent::Loaded();
    gLoaded.push_back(Name + (Partner != nullptr ? "->" + Partner->Name : ""));
  }
  TRecorder* Partner = nullptr;
  std::string Text;
  std::int64_t Number = 0;
};

const TPropertyTableOf<TRecorder>& RecorderProperties() {
  static const TPropertyTableOf<TRecorder> table = [] {
    TPropertyTableOf<TRecorder> t;
    t.Property("Partner", [](TRecorder& c, const TFormValue& v, TFormReader& r) {
      // The target may stand further down in the form and not exist yet, so the assignment is
      // handed over as a callback to run once the name can be looked up. The callback holds c by
      // reference, so the component has to live until then.
      r.Reference<TRecorder>(v, [&c](TRecorder* partner) { c.Partner = partner; });
    });
    t.Property("Text",
               [](TRecorder& c, const TFormValue& v, TFormReader& r) { c.Text = r.String(v); });
    t.Property("Number", [](TRecorder& c, const TFormValue& v, TFormReader& r) {
      c.Number = r.Integer(v, -100000, 100000);
    });
    return t;
  }();
  return table;
}

// Created has the shape OnCreate needs and Tick that of the timer event, so the broken forms can
// offer each to the wrong event. DXDraw and First are filled by the reader by name; components
// without such a field, like Middle, are reached through Components.
class TTestForm : public TForm {
 public:
  using TForm::TForm;
  void Created(TComponent*) { ++CreatedCount; }
  void Tick(TComponent*, std::int32_t) {}
  TDXDraw* DXDraw = nullptr;
  TRecorder* First = nullptr;
  int CreatedCount = 0;
};

const TFormClass& TestFormClass() {
  static const TPropertyTableOf<TTestForm> properties = [] {
    TPropertyTableOf<TTestForm> t;
    t.Inherit(FormProperties());
    return t;
  }();
  static const TFormClassOf<TTestForm> formClass = [] {
    // Registration sits inside the static initialiser, so it happens once and before a form that
    // names TRecorder can be read with this class.
    RegisterComponentClass("TRecorder", RecorderProperties());
    TFormClassOf<TTestForm> c("TTestForm", properties);
    c.Method("Created", &TTestForm::Created)
        .Method("Tick", &TTestForm::Tick)
        .Field("DXDraw", &TTestForm::DXDraw)
        .Field("First", &TTestForm::First);
    return c;
  }();
  return formClass;
}

TEST(FormReader, LoadsEveryComponentInOrderOnceReferencesAreResolved) {
  gLoaded.clear();
  TTestForm form(nullptr);
  ReadForm(form, TestFormClass(),
           "object TestForm: TTestForm\n"
           "  Caption = 'It''s'\n"
           "  OnCreate = Created\n"
           "  object First: TRecorder\n"
           "    Partner = Last\n"  // a reference to a component further down
           "    Number = $1F\n"
           "  end\n"
           "  object Middle: TRecorder\n"
           "    Number = -7\n"
           "  end\n"
           "  object Last: TRecorder\n"
           "    Partner = First\n"
           "    Text = 'ファイル'\n"
           "  end\n"
           "end\n",
           "test.form");
  // First refers to Last, which stands below it, and still has its partner at its own Loaded step.
  // So the references are resolved before the first Loaded, and the Loaded steps then run in form
  // order.
  EXPECT_EQ(gLoaded, (std::vector<std::string>{"First->Last", "Middle", "Last->First"}));
  EXPECT_EQ(form.Name, "TestForm");
  EXPECT_EQ(form.Caption, "It's");
  ASSERT_NE(form.First, nullptr);
  EXPECT_EQ(form.First->Name, "First");
  EXPECT_EQ(form.First->Number, 31);
  EXPECT_EQ(dynamic_cast<TRecorder*>(form.Components(1))->Number, -7);
  EXPECT_EQ(dynamic_cast<TRecorder*>(form.Components(2))->Text, "ファイル");
  // OnCreate is wired, and left to the form's creator to call.
  EXPECT_EQ(form.CreatedCount, 0);
  form.DoCreate();
  EXPECT_EQ(form.CreatedCount, 1);
}

// Message is the full text of the error, except when it ends in a space: then it is compared as a
// beginning.
struct TBrokenForm {
  std::string Snippet;  // replaces line 3 of the frame below
  std::string Message;
};

std::string InFrame(const std::string& snippet) {
  return "object TestForm: TTestForm\n"
         "  Caption = 'Test'\n" +
         snippet +
         "\n"
         "  object DXDraw: TDXDraw\n"
         "  end\n"
         "  object First: TRecorder\n"
         "  end\n"
         "end\n";
}

TEST(FormReader, RejectsBrokenFormsNamingTheFaultAndItsLine) {
  const TBrokenForm cases[] = {
      {"  Colour = 3", "test.form line 3: TTestForm has no property 'Colour'"},
      {"  Left = 'x'", "test.form line 3: a number is expected here"},
      {"  Left = 40000", "test.form line 3: 40000 is out of range (-32768 to 32767)"},
      {"  BorderStyle = bsFancy", "test.form line 3: unknown value 'bsFancy'"},
      {"  BorderIcons = [biSystemMenu, biHelp]", "test.form line 3: unknown set element 'biHelp'"},
      {"  OldCreateOrder = True", "test.form line 3: OldCreateOrder = True is not supported"},
      {"  OnCreate = Vanish", "test.form line 3: TTestForm has no published method 'Vanish'"},
      {"  OnCreate = Tick", "test.form line 3: method 'Tick' does not fit this event"},
      {"  OnCreate = 'Created'", "test.form line 3: a name is expected here"},
      {"  Caption = 'open", "test.form line 3: unterminated string"},
      {"  Caption 'x'", "test.form line 3: '=' is expected here"},
      {"  Left = 1;", "test.form line 3: unexpected character ';'"},
      {"  Items = <\n  >", "test.form line 3: TTestForm has no collection property 'Items'"},
      {"  object T: TFoo\n  end", "test.form line 3: unknown class 'TFoo'"},
      {"  object First: TDXTimer\n  end",
       "test.form line 3: field 'First' of TTestForm does not hold a TDXTimer"},
      {"  object DXDraw: TDXDraw\n  end", "test.form line 5: duplicate name 'DXDraw'"},
      {"  object T: TDXTimer\n    Enabled = Yes\n  end",
       "test.form line 4: True or False is expected here"},
      {"  object T: TDXTimer\n    Interval = -1\n  end",
       "test.form line 4: -1 is out of range (0 to 4294967295)"},
      {"  object T: TDXTimer\n    Interval = 16\n  end",
       "test.form line 4: TDXTimer ticks on every idle call: Interval must be 0"},
      {"  object T: TDXTimer\n    Interval = 4294967295\n  end",
       "test.form line 4: TDXTimer ticks on every idle call: Interval must be 0"},
      {"  object T: TDXTimer\n    OnTimer = Created\n  end",
       "test.form line 4: method 'Created' does not fit this event"},
      {"  object D: TDXDraw\n    Align = alTop\n  end",
       "test.form line 4: TDXDraw fills its window: Align must be alClient"},
      {"  object D: TDXDraw\n    Options = [doWaitVBlank, doFullScreen]\n  end",
       "test.form line 4: doFullScreen is not available"},
      {"  object L: TDXImageList\n    DXDraw = Nowhere\n  end",
       "test.form line 4: no component named 'Nowhere'"},
      {"  object L: TDXImageList\n    DXDraw = First\n  end",
       "test.form line 4: component 'First' is not of the class this property refers to"},
      {"  object L: TDXImageList\n    Items.ColorTable = {0000}\n  end",
       "test.form line 4: the colour table holds 256 entries of 4 bytes"},
      {"  object L: TDXImageList\n    Items = <\n      item\n"
       "        Picture.Data = TDIB 'Missing.bmp'\n      end>\n  end",
       "test.form line 6: no embedded file 'Missing.bmp'"},
      {"  object L: TDXImageList\n    Items = <\n      item\n"
       "        Picture.Data = TPNG 'Enemy.bmp'\n      end>\n  end",
       "test.form line 6: data of class TPNG where TDIB is expected"},
      {"  object L: TDXImageList\n    Items = <\n      item\n"
       "        Picture.Data = TDIB 'Unit1.form'\n      end>\n  end",
       "test.form line 6: Unit1.form: "},
      {"  object L: TDXImageList\n    Items = <\n      item\n        Colour = 1\n      end>\n"
       "  end",
       "test.form line 6: TDXImageList.Items item has no property 'Colour'"},
      {"  object L: TDXImageList\n    Items = <\n      thing\n    >\n  end",
       "test.form line 5: 'item' or '>' is expected here"},
  };
  for (const TBrokenForm& c : cases) {
    gLoaded.clear();
    // A new form for each case, because a rejected one may already hold components from the lines
    // before the fault.
    TTestForm form(nullptr);
    try {
      ReadForm(form, TestFormClass(), InFrame(c.Snippet), "test.form");
      ADD_FAILURE() << "accepted: " << c.Snippet;
    } catch (const EFormError& error) {
      // A picture the bitmap reader refuses keeps the reader's own reason after the name.
      if (c.Message.back() == ' ')
        EXPECT_EQ(error.Message.substr(0, c.Message.size()), c.Message) << c.Snippet;
      else
        EXPECT_EQ(error.Message, c.Message) << c.Snippet;
    }
    // The frame's First would record itself if its Loaded ran. This matters most for the bad
    // references, which can come to light after the components are built.
    EXPECT_TRUE(gLoaded.empty()) << "no after-load step runs for a rejected form";
    EXPECT_EQ(form.CreatedCount, 0);
  }
}

TEST(FormReader, RejectsBrokenFrames) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "test.form line 1: 'object' is expected here"},
      {"object TestForm: TForm9\nend\n",
       "test.form line 1: the form is of class TTestForm, not TForm9"},
      {"object TestForm TTestForm\nend\n", "test.form line 1: ':' is expected here"},
      {"object TestForm: TTestForm\n  Caption = 'x'\n",
       "test.form line 3: a property name, 'object' or 'end' is expected here"},
      {"object TestForm: TTestForm\nend\nend\n", "test.form line 3: text after the form's end"},
  };
  for (const auto& [text, message] : cases) {
    TTestForm form(nullptr);
    try {
      ReadForm(form, TestFormClass(), text, "test.form");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const EFormError& error) {
      EXPECT_EQ(error.Message, message) << text;
    }
  }
}

}  // namespace
