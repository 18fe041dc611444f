// TQObject: signals and slots by name, as the GUI and the pads use them. A sender emits a
// signal by its signature ("RangeChanged()"); every connection made to that signal calls its
// receiver's slot, found at Connect time by (receiver class, slot signature) in the slot table.
// Classes fill the table beside their ClassImp with TQSLOT (below). Signatures are compared
// normalised: blanks dropped, Int_t mapped to int (also Long_t/Double_t/Bool_t to their types).
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "RtypesCore.h"

class TList;
class TObject;

/// One slot argument: integers and pointers travel as Long_t, as in ROOT.
using TQArg = std::variant<Long_t, Double_t, const char*>;
using TQArgs = std::vector<TQArg>;

/// The slot table: (class name, normalised signature) → call on a receiver.
class TQSlotTable {
 public:
  using Call = std::function<void(void* receiver, const TQArgs& args)>;
  static bool Register(const char* className, const char* signature, Call call);
  /// nullptr when the class has no such slot.
  static const Call* Find(const char* className, const char* signature);
  static std::string Normalise(const char* signature);
};

/// Argument i as an integer, a double, a string or a pointer (0 / nullptr when absent).
Long_t TQArgLong(const TQArgs& args, size_t i);
Double_t TQArgDouble(const TQArgs& args, size_t i);
const char* TQArgText(const TQArgs& args, size_t i);
template <class T>
T* TQArgPtr(const TQArgs& args, size_t i) {
  return reinterpret_cast<T*>(TQArgLong(args, i));
}

class TQObject {
 public:
  TQObject() = default;
  TQObject(const TQObject&) = delete;
  TQObject& operator=(const TQObject&) = delete;
  virtual ~TQObject();

  /// Connects `signal` of this object to `slot` of `receiver` (of class `receiverClass`).
  /// An unknown slot gives "Error in <TQObject::Connect>" and false.
  Bool_t Connect(const char* signal, const char* receiverClass, void* receiver, const char* slot);
  /// Removes the matching connections (nullptr matches any); true when one was removed.
  Bool_t Disconnect(const char* signal = nullptr, void* receiver = nullptr, const char* slot = nullptr);
  /// Moves the connections of `signal` (to `slot`, or all) to the front / back of the call order.
  virtual void HighPriority(const char* signal, const char* slot = nullptr);
  virtual void LowPriority(const char* signal, const char* slot = nullptr);

  void Emit(const char* signal) { EmitArgs(signal, {}); }
  void Emit(const char* signal, Long_t p) { EmitArgs(signal, {TQArg(p)}); }
  void Emit(const char* signal, Int_t p) { EmitArgs(signal, {TQArg(Long_t(p))}); }
  void Emit(const char* signal, Bool_t p) { EmitArgs(signal, {TQArg(Long_t(p))}); }
  void Emit(const char* signal, Double_t p) { EmitArgs(signal, {TQArg(p)}); }
  void Emit(const char* signal, const char* p) { EmitArgs(signal, {TQArg(p)}); }
  /// The arguments as an array of as many Long_t as the signature has parameters.
  void Emit(const char* signal, const Long_t* params);
  /// Variadic form: each argument converted to Long_t (pointers and integers) or Double_t.
  template <class... Args>
  void EmitVA(const char* signal, Int_t /*nargs*/, Args... args) {
    EmitArgs(signal, {ToArg(args)...});
  }
  void EmitArgs(const char* signal, const TQArgs& args);

  /// The signals with at least one connection (TObjString names, owned by this object).
  TList* GetListOfSignals() const;
  virtual void Destroyed() { Emit("Destroyed()"); }
  virtual void ChangedBy(const char* method) { Emit("ChangedBy(char*)", method); }
  virtual void Message(const char* msg) { Emit("Message(char*)", msg); }
  /// Number of connections of `signal` (all signals for nullptr).
  Int_t NumberOfConnections(const char* signal = nullptr) const;

 private:
  struct Connection {
    std::string signal, slot;
    void* receiver;
    TQSlotTable::Call call;
  };
  template <class T>
  static TQArg ToArg(T v) {
    if constexpr (std::is_floating_point_v<T>) return TQArg(Double_t(v));
    else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) return TQArg((const char*)v);
    else if constexpr (std::is_pointer_v<T>) return TQArg(reinterpret_cast<Long_t>(v));
    else return TQArg(Long_t(v));
  }
  void Reorder(const char* signal, const char* slot, bool front);

  std::vector<Connection> fConnections;
  mutable TList* fSignalNames = nullptr;
};

/// A sender embedded in a class that is not itself a TQObject; it names the real sender.
class TQObjSender : public TQObject {
 public:
  void SetSender(void* sender) { fSender = sender; }
  void SetSenderClassName(const char* name) { fSenderClass = name ? name : ""; }
  void* GetSender() const { return fSender; }
  const char* GetSenderClassName() const { return fSenderClass.c_str(); }

 private:
  void* fSender = nullptr;
  std::string fSenderClass;
};

#define TQ_CONCAT2(a, b) a##b
#define TQ_CONCAT(a, b) TQ_CONCAT2(a, b)
/// Registers a slot of `Class` under `signature`: `body` is a callable (Class& self,
/// const TQArgs& args). Use at namespace scope in the class's source, beside ClassImp.
#define TQSLOT(Class, signature, body)                                                       \
  static const bool TQ_CONCAT(tqslot_, __LINE__) = TQSlotTable::Register(                    \
      #Class, signature, [](void* r, const TQArgs& a) { (body)(*static_cast<Class*>(r), a); })
