// TObject: the root of ROOT's object hierarchy. Names, status bits, messages that name the
// class ("Error in <TH1F::Fit>: ..."), and the hooks through which the graphics layer (Draw)
// and the I/O layer (Write, Clone by streaming) act on any object.
#pragma once

#include "Rtypes.h"
#include "TError.h"

class TObject {
 public:
  enum EStatusBits {
    kCanDelete = BIT(0),      ///< deleted by its container (pad primitives, owning lists)
    kMustCleanup = BIT(3),
    kIsReferenced = BIT(4),
    kHasUUID = BIT(5),
    kCannotPick = BIT(6),
    kNoContextMenu = BIT(8),
    kInvalidObject = BIT(13)
  };
  enum {
    kIsOnHeap = 0x01000000,
    kNotDeleted = 0x02000000,
    kZombie = 0x04000000,
    kInconsistent = 0x08000000,
    kBitMask = 0x00ffffff
  };
  /// Write() options.
  enum { kSingleKey = BIT(0), kOverwrite = BIT(1), kWriteDelete = BIT(2) };

  /// Hooks installed by higher layers (graphics: append to the current pad; I/O: deep copy
  /// through the object's streamer). Both may be null.
  using AppendPadHook_t = void (*)(TObject* obj, Option_t* option);
  using CloneHook_t = TObject* (*)(const TObject* obj, const char* newname);
  static void SetAppendPadHook(AppendPadHook_t hook);
  static void SetCloneHook(CloneHook_t hook);

  TObject() : fUniqueID(0), fBits(kNotDeleted) {}
  TObject(const TObject& other) : fUniqueID(other.fUniqueID), fBits(other.fBits & ~UInt_t(kIsReferenced)) {}
  TObject& operator=(const TObject& other);
  virtual ~TObject();

  /// The object's name; the class name unless a derived class names its objects.
  virtual const char* GetName() const;
  /// The object's title; "" unless a derived class has one.
  virtual const char* GetTitle() const;
  /// The name of the object's dynamic class.
  const char* ClassName() const { return IsA()->GetName(); }
  /// True when the object's class is `classname` or derives from it.
  Bool_t InheritsFrom(const char* classname) const { return IsA()->InheritsFrom(classname); }
  Bool_t InheritsFrom(const TClass* cl) const { return IsA()->InheritsFrom(cl); }

  /// A deep copy named `newname` when not empty; the caller owns it. Classes override this
  /// with their copy constructor; the default streams the object through the I/O layer's hook
  /// and reports an error (returning nullptr) without one.
  virtual TObject* Clone(const char* newname = "") const;
  /// Copies this object's TObject part into `object`.
  virtual void Copy(TObject& object) const;
  /// Prints a one-line description on stdout.
  virtual void Print(Option_t* option = "") const;
  /// Lists the object ("OBJ: class name title").
  virtual void ls(Option_t* option = "") const;
  virtual void Clear(Option_t* option = "");
  virtual void Delete(Option_t* option = "");
  /// The object called `name` that this object holds (containers, directories), or nullptr.
  virtual TObject* FindObject(const char* name) const;
  virtual TObject* FindObject(const TObject* obj) const;
  virtual Bool_t IsFolder() const { return kFALSE; }
  virtual Bool_t IsEqual(const TObject* obj) const { return obj == this; }
  virtual ULong_t Hash() const;

  /// Adds the object to the current pad (through the graphics hook; nothing in batch without
  /// a graphics layer).
  virtual void Draw(Option_t* option = "");
  virtual void AppendPad(Option_t* option = "");
  virtual void Paint(Option_t* option = "");
  virtual void ExecuteEvent(Int_t event, Int_t px, Int_t py);
  virtual Int_t DistancetoPrimitive(Int_t px, Int_t py);

  /// Writes the object into the current directory under `name` (GetName() when null); returns
  /// the bytes written, 0 when the directory cannot store objects (with an error message).
  virtual Int_t Write(const char* name = nullptr, Int_t option = 0, Int_t bufsize = 0);
  virtual Int_t Write(const char* name = nullptr, Int_t option = 0, Int_t bufsize = 0) const;

  virtual void SetUniqueID(UInt_t uid) { fUniqueID = uid; }
  virtual UInt_t GetUniqueID() const { return fUniqueID; }

  void SetBit(UInt_t f, Bool_t set) { set ? SetBit(f) : ResetBit(f); }
  void SetBit(UInt_t f) { fBits |= f & kBitMask; }
  void ResetBit(UInt_t f) { fBits &= ~(f & kBitMask); }
  void InvertBit(UInt_t f) { fBits ^= f & kBitMask; }
  Bool_t TestBit(UInt_t f) const { return (fBits & f) != 0; }
  Int_t TestBits(UInt_t f) const { return static_cast<Int_t>(fBits & f); }
  Bool_t IsZombie() const { return (fBits & kZombie) != 0; }
  void MakeZombie() { fBits |= kZombie; }

  /// Messages located at "<ClassName>::<method>" (printf-style).
  virtual void Info(const char* method, const char* fmt, ...) const __attribute__((format(printf, 3, 4)));
  virtual void Warning(const char* method, const char* fmt, ...) const __attribute__((format(printf, 3, 4)));
  virtual void Error(const char* method, const char* fmt, ...) const __attribute__((format(printf, 3, 4)));
  virtual void SysError(const char* method, const char* fmt, ...) const __attribute__((format(printf, 3, 4)));
  /// Prints "Fatal in <...>"; does not abort.
  virtual void Fatal(const char* method, const char* fmt, ...) const __attribute__((format(printf, 3, 4)));

 protected:
  void DoError(Int_t level, const char* method, const char* fmt, std::va_list ap) const;

 private:
  UInt_t fUniqueID;  ///< object unique identifier
  UInt_t fBits;      ///< bit field status word

  ClassDef(TObject, 1)
};
