#pragma once
// Reads a window's stored form: a text of nested objects
//
//   object Form1: TForm1
//     Caption = 'Zelvrand'
//     OnCreate = FormCreate
//     object DXTimer: TDXTimer
//       Interval = 0
//     end
//   end
//
// Values are integers (decimal or $hex), 'strings' ('' for a quote), identifiers (True, False,
// enumeration values, component references, method names), sets [a, b], binary data {hex},
// embedded files (TDIB 'Enemy.bmp') and collections < item ... end >.
//
// Components are created by class name from a registry and owned by the form; properties are
// set through per-class tables; references to other components are resolved once the whole
// form is read; handlers are looked up by name among the form class's published methods. Then
// every component's Loaded() runs, in form order. OnCreate is left to the form's creator.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Classes.h"
#include "platform/DXDraws.h"
#include "platform/Forms.h"
#include "platform/System.h"

// A stored form that cannot be read; the text names the form, the line and what is wrong.
class EFormError : public Exception {
  using Exception::Exception;
};

// One property value as written in the form.
struct TFormValue {
  enum class TKind { Integer, String, Identifier, Set, Binary, Embedded, Collection };
  TKind Kind = TKind::Integer;
  std::int64_t Integer = 0;
  std::string Text;                 // String, Identifier; Embedded: the file name
  std::string ClassName;            // Embedded: the class the data is for ("TDIB")
  std::vector<std::string> Items;   // Set
  std::vector<std::uint8_t> Bytes;  // Binary
  int Line = 0;
};

class TFormReader;
class TPropertyTable;

// An object that properties are set on, with the table that knows its type.
struct TPropertyTarget {
  void* Object = nullptr;
  const TPropertyTable* Table = nullptr;
};

// The published properties of one type, type-erased so that the reader can hold them all.
class TPropertyTable {
 public:
  virtual ~TPropertyTable() = default;
  // Sets property `name` of `object` (of the table's type); false when there is no such
  // property. A bad value raises EFormError through the reader.
  virtual bool SetProperty(void* object, const std::string& name, const TFormValue& value,
                           TFormReader& reader) const = 0;
  // Whether `name` is a collection property.
  virtual bool HasCollection(const std::string& name) const = 0;
  // Appends a new item to collection `name` and returns it with the items' table.
  virtual TPropertyTarget AddItem(void* object, const std::string& name) const = 0;
};

// The published properties of objects of type T.
template <class T>
class TPropertyTableOf final : public TPropertyTable {
 public:
  using TSetter = std::function<void(T& object, const TFormValue& value, TFormReader& reader)>;

  // Adds (or replaces) a property.
  TPropertyTableOf& Property(std::string name, TSetter setter) {
    FSetters[std::move(name)] = std::move(setter);
    return *this;
  }
  // Adds a collection whose items are made by `add` and set through `items`.
  template <class TItem>
  TPropertyTableOf& Collection(std::string name, std::function<TItem&(T&)> add,
                               const TPropertyTableOf<TItem>& items) {
    FCollections[std::move(name)] = [add = std::move(add), &items](void* object) {
      return TPropertyTarget{&add(*static_cast<T*>(object)), &items};
    };
    return *this;
  }
  // Takes over every property of a base class's table not defined here.
  template <class TBase>
  TPropertyTableOf& Inherit(const TPropertyTableOf<TBase>& base) {
    FBases.push_back([&base](void* object) {
      return TPropertyTarget{static_cast<TBase*>(static_cast<T*>(object)), &base};
    });
    return *this;
  }

  bool SetProperty(void* object, const std::string& name, const TFormValue& value,
                   TFormReader& reader) const override {
    if (auto it = FSetters.find(name); it != FSetters.end()) {
      it->second(*static_cast<T*>(object), value, reader);
      return true;
    }
    for (const auto& base : FBases) {
      const TPropertyTarget target = base(object);
      if (target.Table->SetProperty(target.Object, name, value, reader)) return true;
    }
    return false;
  }
  bool HasCollection(const std::string& name) const override {
    if (FCollections.count(name) != 0) return true;
    for (const auto& base : FBases)
      if (base(nullptr).Table->HasCollection(name)) return true;
    return false;
  }
  TPropertyTarget AddItem(void* object, const std::string& name) const override {
    if (auto it = FCollections.find(name); it != FCollections.end()) return it->second(object);
    for (const auto& base : FBases) {
      const TPropertyTarget target = base(object);
      if (target.Table->HasCollection(name)) return target.Table->AddItem(target.Object, name);
    }
    return {};
  }

 private:
  std::map<std::string, TSetter> FSetters;
  std::map<std::string, std::function<TPropertyTarget(void*)>> FCollections;
  std::vector<std::function<TPropertyTarget(void*)>> FBases;
};

// A component class the reader can create by name.
struct TComponentClass {
  std::string ClassName;
  // Creates the component owned by `owner`; returns it as component and as its own type.
  std::function<std::pair<TComponent*, void*>(TComponent* owner)> Create;
  const TPropertyTable* Properties = nullptr;
};

// Registers (or replaces) class T under `className`, created with `new T(owner)`. The table
// must outlive every reading.
template <class T>
void RegisterComponentClass(std::string className, const TPropertyTableOf<T>& properties);
void RegisterComponentClass(TComponentClass componentClass);
// The registered class; null when unknown. The platform's own components are always there:
// TDXDraw, TDXSpriteEngine, TDXTimer, TDXImageList.
const TComponentClass* FindComponentClass(const std::string& className);

// The published properties of TForm (window settings, OnCreate, OnClose), for form classes
// to inherit.
const TPropertyTableOf<TForm>& FormProperties();

// What the reader knows of the form's own class: its name, its properties, its published
// methods (handlers by name) and its published fields (set to the components of that name).
class TFormClass {
 public:
  std::string ClassName;
  const TPropertyTable* Properties = nullptr;
  // The form as its own type, for its property table.
  std::function<void*(TForm&)> Self;
  // Each published method bound to a form, as the std::function of its own signature.
  std::map<std::string, std::function<std::any(TForm&)>> Methods;
  // Stores a component in the field; false when the component is not of the field's class.
  std::map<std::string, std::function<bool(TForm&, TComponent*)>> Fields;
};

template <class TF>
class TFormClassOf : public TFormClass {
 public:
  TFormClassOf(std::string className, const TPropertyTableOf<TF>& properties) {
    ClassName = std::move(className);
    Properties = &properties;
    Self = [](TForm& form) -> void* { return &static_cast<TF&>(form); };
  }
  template <class R, class... A>
  TFormClassOf& Method(std::string name, R (TF::*method)(A...)) {
    Methods[std::move(name)] = [method](TForm& form) {
      TF* self = &static_cast<TF&>(form);
      return std::any(
          std::function<R(A...)>([self, method](A... args) { return (self->*method)(args...); }));
    };
    return *this;
  }
  template <class TC>
  TFormClassOf& Field(std::string name, TC* TF::*field) {
    Fields[std::move(name)] = [field](TForm& form, TComponent* component) {
      auto* typed = dynamic_cast<TC*>(component);
      if (typed == nullptr) return false;
      static_cast<TF&>(form).*field = typed;
      return true;
    };
    return *this;
  }
};

// Reads the stored form `text` (named `sourceName` in messages) into `form`, whose class must
// be the one the text names. Raises EFormError for a syntax error or an unknown class,
// property, value, reference or handler, before any Loaded() has run.
void ReadForm(TForm& form, const TFormClass& formClass, std::string_view text,
              const std::string& sourceName);
// The same with the embedded file `resourceName` (e.g. "Unit1.form").
void ReadFormResource(TForm& form, const TFormClass& formClass, const std::string& resourceName);

// Handed to the property setters: converts values and reports bad ones with their line.
class TFormReader {
 public:
  TFormReader(TForm& form, const TFormClass& formClass, std::string sourceName);

  [[noreturn]] void Fail(int line, const std::string& what) const;

  bool Boolean(const TFormValue& value) const;
  // A whole number from min to max.
  std::int64_t Integer(const TFormValue& value, std::int64_t min, std::int64_t max) const;
  const std::string& String(const TFormValue& value) const;
  // The position of the identifier among `names`.
  int Enumeration(const TFormValue& value, std::span<const std::string_view> names) const;
  // Bit i set for each element equal to names[i].
  std::uint32_t Set(const TFormValue& value, std::span<const std::string_view> names) const;
  // A colour name (clBlack, clWhite, clRed ...) or a number $00BBGGRR.
  TRGB Color(const TFormValue& value) const;
  const std::vector<std::uint8_t>& Binary(const TFormValue& value) const;
  // The bytes of embedded file for data of class `className`, e.g. TDIB 'Enemy.bmp'.
  std::span<const std::uint8_t> Embedded(const TFormValue& value, std::string_view className) const;

  // A reference to another component of the form, resolved once the whole form is read.
  template <class T>
  void Reference(const TFormValue& value, std::function<void(T*)> apply) {
    const std::string name = Identifier(value);
    FFixups.push_back(
        {name, value.Line,
         [this, name, line = value.Line, apply = std::move(apply)](TComponent* component) {
           auto* typed = dynamic_cast<T*>(component);
           if (typed == nullptr)
             Fail(line, "component '" + name +
                            "' is not of the class this "
                            "property refers to");
           apply(typed);
         }});
  }

  // The form's published method of that name, as the event type E.
  template <class E>
  E Handler(const TFormValue& value) const {
    const std::string name = Identifier(value);
    auto it = FFormClass.Methods.find(name);
    if (it == FFormClass.Methods.end())
      Fail(value.Line, FFormClass.ClassName + " has no published method '" + name + "'");
    const std::any bound = it->second(FForm);
    if (const E* handler = std::any_cast<E>(&bound)) return *handler;
    Fail(value.Line, "method '" + name + "' does not fit this event");
  }

 private:
  friend void ReadForm(TForm&, const TFormClass&, std::string_view, const std::string&);
  struct TFixup {
    std::string Name;
    int Line;
    std::function<void(TComponent*)> Apply;
  };
  const std::string& Identifier(const TFormValue& value) const;

  TForm& FForm;
  const TFormClass& FFormClass;
  std::string FSourceName;
  std::vector<TFixup> FFixups;
};

template <class T>
void RegisterComponentClass(std::string className, const TPropertyTableOf<T>& properties) {
  RegisterComponentClass(TComponentClass{std::move(className),
                                         [](TComponent* owner) {
                                           T* component = new T(owner);
                                           return std::pair<TComponent*, void*>(component,
                                                                                component);
                                         },
                                         &properties});
}
