// Streamers and StreamerInfo records of the histogram, graph and matrix classes: TAxis 10,
// TH1 8, TH1F/D/I 3, TH2 5, TH2F/D 4, TH3 6, TH3F/D 4, TProfile 7, TGraph 4, TGraphErrors 3,
// TMatrixTBase<double> 5, TMatrixT<double> 4, and THashList (axis labels). Function lists
// are written empty (fitted functions are not persisted) and skipped when read.
#include <cstdint>
#include <cstring>

#include "RootIO/Streamers.h"
#include "TAttAxis.h"
#include "TAxis.h"
#include "TDirectory.h"
#include "TGraph.h"
#include "TGraphErrors.h"
#include "TH1.h"
#include "TH2.h"
#include "TH3.h"
#include "THashList.h"
#include "TMatrixT.h"
#include "TProfile.h"

using namespace ROOT::IO;

namespace {

// Array body form shared by the whole file: an Int_t count, then that many elements, with no
// version or byte count. A TArrayD argument picks this overload over the template below, since a
// non-template function wins when both match equally; the bytes laid out are the same either way.
void WriteArrayBody(TBufferFile& b, const TArrayD& a) {
  b.Write<Int_t>(a.fN);
  b.WriteFastArray(a.fArray, size_t(a.fN));
}
template <class A>
void WriteArrayBody(TBufferFile& b, const A& a) {
  b.Write<Int_t>(a.GetSize());
  b.WriteFastArray(a.GetArray(), size_t(a.GetSize()));
}
// Counterpart of both WriteArrayBody forms. The element type comes from A, so the caller must pass
// the same array class that was written; nothing in the stream identifies it.
template <class A>
void ReadArrayBody(TBufferFile& b, A& a) {
  Int_t n = b.Read<Int_t>();
  // The count is checked before Set, so a corrupt number cannot trigger a huge allocation. The
  // bound is in bytes: an element takes at least one byte, so a count above the bytes left cannot
  // be genuine. A count of zero is valid and gives an empty array.
  if (n < 0 || size_t(n) > b.Remaining()) b.Fail("bad array size " + std::to_string(n));
  a.Set(n);
  b.ReadFastArray(a.GetArray(), size_t(n));
}

// Reads a pointer-form list (function lists), dropping what it holds.
void SkipObjectPointer(TBufferFile& b) {
  UInt_t start, bcnt;
  void* ref;
  // An empty class name means that no object body follows here, as for a null pointer, so the
  // buffer stays where ReadObjectBegin left it.
  std::string cls = b.ReadObjectBegin(start, bcnt, ref);
  if (!cls.empty()) {
    if (!bcnt) b.Fail("object of class " + cls + " has no byte count");
    // The count covers the bytes after its own 4-byte word, hence the extra 4. With start 100 and
    // bcnt 20 the next member begins at 124.
    b.SetBufferOffset(start + 4 + bcnt);
  }
}

// An inline list (TH1::fFunctions): skipped by its byte count.
void SkipInline(TBufferFile& b, const char* cls) {
  UInt_t s, c;
  // Only the position and the byte count of the header are wanted; the version is ignored because
  // nothing of the body is interpreted. Without a count there is no way to find the end, so zero
  // is refused.
  b.ReadVersion(&s, &c);
  if (!c) b.Fail(std::string(cls) + " without byte count");
  b.SetBufferOffset(s + 4 + c);
}

// Writes a list body with no pointer header in front, the form that SkipInline expects on reading.
// TGraph stores its function list in pointer form instead, so the two are not interchangeable.
void WriteEmptyListInline(TBufferFile& b) {
  TList empty;
  WriteTListBody(b, empty);
}

}  // namespace

template <>
struct ROOT::IO::Access<TAttAxis> {
  // The tuple order is the file order, and Write and Read share it, so the two directions cannot
  // drift apart. Moving an entry changes the file format.
  static constexpr auto kMembers =
      std::tuple{&TAttAxis::fNdivisions, &TAttAxis::fAxisColor,  &TAttAxis::fLabelColor, &TAttAxis::fLabelFont,
                 &TAttAxis::fLabelOffset, &TAttAxis::fLabelSize,  &TAttAxis::fTickLength, &TAttAxis::fTitleOffset,
                 &TAttAxis::fTitleSize,   &TAttAxis::fTitleColor, &TAttAxis::fTitleFont};
  static void Write(TBufferFile& b, const TAttAxis& a) { WriteMemberRecord(b, 4, a, kMembers); }
  static void Read(TBufferFile& b, TAttAxis& a) { ReadMemberRecord(b, "TAttAxis", 4, 4, a, kMembers); }
};

template <>
struct ROOT::IO::Access<TAxis> {
  // WriteVersion opens the record and returns a handle that SetByteCount uses at the end, once the
  // length is known. The sequence in between must match Read below and the TAxis entry in
  // RegisterHistInfos.
  static void Write(TBufferFile& b, const TAxis& a) {
    UInt_t c = b.WriteVersion(10);
    WriteTNamedBase(b, a);
    Access<TAttAxis>::Write(b, a);
    b.Write<Int_t>(a.fNbins);
    b.Write<Double_t>(a.fXmin);
    b.Write<Double_t>(a.fXmax);
    WriteArrayBody(b, a.fXbins);
    b.Write<Int_t>(a.fFirst);
    b.Write<Int_t>(a.fLast);
    b.Write<UShort_t>(a.fBits2);
    b.Write<Bool_t>(a.fTimeDisplay);
    b.WriteTString(a.fTimeFormat.GetStdString());
    b.WriteObject(a.fLabels);
    // A zero word is a null object pointer, which SkipObjectPointer consumes on reading.
    b.Write<UInt_t>(0);  // fModLabs
    b.SetByteCount(c);
  }
  // Rebuilds the binning through TAxis::Set and assigns the remaining members directly. The parent
  // is supplied by the caller because the record does not hold it.
  static void Read(TBufferFile& b, TAxis& a, TObject* parent) {
    UInt_t s, c;
    ReadClassVersion(b, "TAxis", 10, 10, s, c);
    ReadTNamedBase(b, a);
    Access<TAttAxis>::Read(b, a);
    const Int_t nbins = b.Read<Int_t>();
    const Double_t xmin = b.Read<Double_t>();
    const Double_t xmax = b.Read<Double_t>();
    // The edges go into a temporary first, so that they can be checked against nbins before the
    // axis takes them over.
    TArrayD edges;
    ReadArrayBody(b, edges);
    // Variable binning needs one more edge than bins, so 4 bins need 5 edges; an empty array means
    // uniform bins. The name was read with the TNamed part, so the message can already use it.
    if (nbins < 1 || (edges.fN && edges.fN != nbins + 1)) b.Fail("axis " + std::string(a.GetName()) + " has bad binning");
    // With explicit edges the stored fXmin and fXmax are not passed on, and the edge array alone
    // defines the axis. Otherwise the two limits and nbins define equal bins.
    if (edges.fN) {
      a.Set(nbins, edges.fArray);
    } else {
      a.Set(nbins, xmin, xmax);
    }
    // The display range is assigned after Set, so the values from the file replace whatever Set
    // leaves in these fields.
    a.fFirst = b.Read<Int_t>();
    a.fLast = b.Read<Int_t>();
    a.fBits2 = b.Read<UShort_t>();
    a.fTimeDisplay = b.Read<Bool_t>();
    a.fTimeFormat = b.ReadTString();
    // The axis owns its label list, so the previous one is deleted before the new one is stored.
    // An object that is not a THashList is deleted as well, and the axis then has no labels; a
    // null pointer in the file has the same result.
    TObject* labels = b.ReadObject();
    delete a.fLabels;
    a.fLabels = dynamic_cast<THashList*>(labels);
    if (labels && !a.fLabels) delete labels;
    SkipObjectPointer(b);  // fModLabs
    a.fParent = parent;
    b.CheckByteCount(s, c, "TAxis");
  }
};

template <>
struct ROOT::IO::Access<TH1> {
  // From the bar layout to the normalisation factor: plain members in file order.
  static constexpr auto kBarAndSums =
      std::tuple{&TH1::fBarOffset, &TH1::fBarWidth, &TH1::fEntries, &TH1::fTsumw,   &TH1::fTsumw2,
                 &TH1::fTsumwx,    &TH1::fTsumwx2,  &TH1::fMaximum, &TH1::fMinimum, &TH1::fNormFactor};
  static void Write(TBufferFile& b, const TH1& h) {
    // Implicit squared weights exist only as a flag while fSumw2 is empty. They are turned into a
    // real array before anything is written, because the record has no field for the flag and
    // would otherwise store an empty fSumw2.
    if (h.fSumw2Implicit && !h.fSumw2.fN) h.MaterializeSumw2();
    UInt_t c = b.WriteVersion(8);
    WriteNamedAttBases(b, h);
    b.Write<Int_t>(h.fNcells);
    Access<TAxis>::Write(b, h.fXaxis);
    Access<TAxis>::Write(b, h.fYaxis);
    Access<TAxis>::Write(b, h.fZaxis);
    WriteMembers(b, h, kBarAndSums);
    WriteArrayBody(b, h.fContour);
    WriteArrayBody(b, h.fSumw2);
    b.WriteTString(h.fOption.GetStdString());
    WriteEmptyListInline(b);  // fFunctions: fitted functions are not persisted
    // A zero size and a zero marker byte stand for an absent entry buffer. Read expects both,
    // since the marker tells it whether doubles follow.
    b.Write<Int_t>(0);        // fBufferSize
    b.Write<Char_t>(0);       // fBuffer (null)
    b.Write<Int_t>(Int_t(h.fBinStatErrOpt));
    b.Write<Int_t>(Int_t(h.fStatOverflows));
    b.SetByteCount(c);
  }
  // Fills the TH1 part of an existing object and checks sizes as it goes. The cell array itself
  // belongs to the concrete class and is read afterwards by ReadHist, which relies on the fNcells
  // accepted here.
  static void Read(TBufferFile& b, TH1& h) {
    UInt_t s, c;
    // Versions 7 and 8 are accepted; the difference handled below is the trailing fStatOverflows,
    // present from version 8.
    Version_t v = ReadClassVersion(b, "TH1", 7, 8, s, c);
    ReadNamedAttBases(b, h);
    h.fNcells = b.Read<Int_t>();
    Access<TAxis>::Read(b, h.fXaxis, &h);
    Access<TAxis>::Read(b, h.fYaxis, &h);
    Access<TAxis>::Read(b, h.fZaxis, &h);
    // Bin counts come from the file: their product is taken saturating (three counts near 2^31
    // overflow 64 bits), which still refuses any cell count it does not cover.
    Long64_t cells = 1;
    // Each axis counts its bins plus underflow and overflow. With 100, 1 and 1 bins the product is
    // 102 * 3 * 3 = 918. Once it has saturated, a further factor of at least 3 overflows again, so
    // it stays at INT64_MAX.
    for (const TAxis* axis : {&h.fXaxis, &h.fYaxis, &h.fZaxis}) {
      const Long64_t factor = Long64_t(axis->GetNbins()) + 2;
      if (factor <= 0) cells = 0;
      else if (__builtin_mul_overflow(cells, factor, &cells)) cells = INT64_MAX;
    }
    // The product is an upper limit and not an exact match, because unused axes still contribute
    // their factor. In the example above, a one-dimensional histogram has 102 cells against a
    // limit of 918.
    if (h.fNcells <= 0 || h.fNcells > cells) b.Fail("histogram " + std::string(h.GetName()) + " has a bad cell count");
    ReadMembers(b, h, kBarAndSums);
    ReadArrayBody(b, h.fContour);
    ReadArrayBody(b, h.fSumw2);
    // Squared weights are optional: the array is either empty or has one entry for each cell,
    // under- and overflow included.
    if (h.fSumw2.fN && h.fSumw2.fN != h.fNcells) b.Fail("histogram " + std::string(h.GetName()) + " has a bad Sumw2 size");
    // The array from the file, even an empty one, is now the actual state. A flag left set on the
    // object would make a later Write materialize weights that the file did not hold.
    h.fSumw2Implicit = kFALSE;
    h.fOption = b.ReadTString();
    SkipInline(b, "TList");  // fFunctions
    const Int_t bufferSize = b.Read<Int_t>();
    // The marker byte says whether buffered entries follow, each value being an 8-byte double.
    // They are passed over and not filled: a size of 100 skips 800 bytes. Dividing the remaining
    // bytes by 8 keeps the check free of overflow.
    if (b.Read<Char_t>() != 0) {
      if (bufferSize < 0 || size_t(bufferSize) > b.Remaining() / 8) b.Fail("bad histogram buffer");
      b.Skip(size_t(bufferSize) * 8);
    }
    // The buffer contents were dropped, so the size must not keep the value from the file.
    h.fBufferSize = 0;
    h.fBinStatErrOpt = TH1::EBinErrorOpt(b.Read<Int_t>());
    // A version 7 record ends before this member; reading it anyway would run into the next
    // record. The object then keeps the setting it already had.
    if (v >= 8) h.fStatOverflows = TH1::EStatOverflows(b.Read<Int_t>());
    b.CheckByteCount(s, c, "TH1");
  }
};

template <>
struct ROOT::IO::Access<TH2> {
  static constexpr auto kMembers = std::tuple{&TH2::fScalefactor, &TH2::fTsumwy, &TH2::fTsumwy2, &TH2::fTsumwxy};
  // The complete TH1 record, with its own version and byte count, is nested inside the TH2 record
  // ahead of the added sums. Read follows the same nesting.
  static void Write(TBufferFile& b, const TH2& h) {
    UInt_t c = b.WriteVersion(5);
    Access<TH1>::Write(b, h);
    WriteMembers(b, h, kMembers);
    b.SetByteCount(c);
  }
  static void Read(TBufferFile& b, TH2& h) {
    UInt_t s, c;
    ReadClassVersion(b, "TH2", 5, 5, s, c);
    Access<TH1>::Read(b, h);
    ReadMembers(b, h, kMembers);
    b.CheckByteCount(s, c, "TH2");
  }
};

template <>
struct ROOT::IO::Access<TH3> {
  // File order for both directions. It differs from a plain x, y, z grouping, with fTsumwxy ahead
  // of the z sums, so take care when adding or sorting entries.
  static constexpr auto kMembers = std::tuple{&TH3::fTsumwy, &TH3::fTsumwy2, &TH3::fTsumwxy, &TH3::fTsumwz,
                                              &TH3::fTsumwz2, &TH3::fTsumwxz, &TH3::fTsumwyz};
  static void Write(TBufferFile& b, const TH3& h) {
    UInt_t c = b.WriteVersion(6);
    Access<TH1>::Write(b, h);
    // The empty base still occupies a record consisting of just its header. Leaving it out would
    // shift the sums that follow, since Read always consumes it.
    UInt_t a = b.WriteVersion(1);  // TAtt3D: no members
    b.SetByteCount(a);
    WriteMembers(b, h, kMembers);
    b.SetByteCount(c);
  }
  static void Read(TBufferFile& b, TH3& h) {
    UInt_t s, c;
    ReadClassVersion(b, "TH3", 6, 6, s, c);
    Access<TH1>::Read(b, h);
    UInt_t as, ac;
    b.ReadVersion(&as, &ac);
    b.CheckByteCount(as, ac, "TAtt3D");
    ReadMembers(b, h, kMembers);
    b.CheckByteCount(s, c, "TH3");
  }
};

namespace {

// TH1F, TH2D, ...: the dimension's base part, then the cell array.
template <class H, class Base, class Array>
void WriteHist(TBufferFile& b, const void* p) {
  // The void pointer must be the address of the H object itself, because static_cast from void*
  // makes no base-class adjustment. The cast to Array below then selects the array base, which
  // lies elsewhere in the object than the histogram base.
  auto& h = *static_cast<const H*>(p);
  UInt_t c = b.WriteVersion(H::Class_Version());
  Access<Base>::Write(b, h);
  WriteArrayBody(b, static_cast<const Array&>(h));
  b.SetByteCount(c);
}

// Reads in the order used by WriteHist: the base part first, since it supplies the cell count that
// the array is checked against.
template <class H, class Base, class Array>
void ReadHist(TBufferFile& b, void* p) {
  auto& h = *static_cast<H*>(p);
  UInt_t s, c;
  // Versions from 2 up to the current class version are accepted, and all are read with the same
  // layout.
  ReadClassVersion(b, H::Class_Name(), 2, H::Class_Version(), s, c);
  Access<Base>::Read(b, h);
  ReadArrayBody(b, static_cast<Array&>(h));
  // Bin access relies on one array element for each cell. A one-dimensional histogram of 100 bins
  // must therefore bring 102 values.
  if (static_cast<Array&>(h).GetSize() != h.GetNcells()) b.Fail(std::string(H::Class_Name()) + " " + h.GetName() + " has a bad cell array");
  b.CheckByteCount(s, c, H::Class_Name());
}

// As ROOT: a histogram read from a file joins that directory unless TH1::AddDirectory(kFALSE).
void AttachHist(void* p, TDirectory* dir) {
  // The codec's object pointer is cast straight to TH1, so the TH1 part has to lie at the start of
  // each class registered with this hook.
  if (TH1::AddDirectoryStatus()) static_cast<TH1*>(p)->SetDirectory(dir);
}

// Ties one concrete class to its reader and writer. Base must be the class for its dimension and
// Array its storage class; together they fix the record layout, which has to agree with the
// Concrete table in RegisterHistInfos.
template <class H, class Base, class Array>
void RegisterHist() {
  ClassCodec codec = MakeCodec<H>(H::Class_Name(), H::Class_Version(), &WriteHist<H, Base, Array>, &ReadHist<H, Base, Array>);
  codec.fAttach = &AttachHist;
  RegisterCodec(codec);
}

}  // namespace

template <>
struct ROOT::IO::Access<TProfile> {
  static constexpr auto kLimitsAndSums =
      std::tuple{&TProfile::fYmin, &TProfile::fYmax, &TProfile::fTsumwy, &TProfile::fTsumwy2};
  // Takes void pointers, unlike the other histogram bases, because these functions are registered
  // directly as the codec's writer and reader.
  static void Write(TBufferFile& b, const void* p) {
    auto& h = *static_cast<const TProfile*>(p);
    UInt_t c = b.WriteVersion(7);
    // A profile contains a full TH1D record, which in turn contains the TH1 record. The profile's
    // address is handed over as void* and treated as a TH1D, which requires TH1D to be at the
    // start of TProfile.
    WriteHist<TH1D, TH1, TArrayD>(b, &h);
    WriteArrayBody(b, h.fBinEntries);
    b.Write<Int_t>(Int_t(h.fErrorMode));
    WriteMembers(b, h, kLimitsAndSums);
    WriteArrayBody(b, h.fBinSumw2);
    b.SetByteCount(c);
  }
  static void Read(TBufferFile& b, void* p) {
    auto& h = *static_cast<TProfile*>(p);
    UInt_t s, c;
    ReadClassVersion(b, "TProfile", 7, 7, s, c);
    ReadHist<TH1D, TH1, TArrayD>(b, &h);
    ReadArrayBody(b, h.fBinEntries);
    // The enum travels as an Int_t, as Write stores it, so its numeric values are part of the file
    // format and must not be renumbered.
    h.fErrorMode = EErrorType(b.Read<Int_t>());
    ReadMembers(b, h, kLimitsAndSums);
    ReadArrayBody(b, h.fBinSumw2);
    b.CheckByteCount(s, c, "TProfile");
  }
};

template <>
struct ROOT::IO::Access<TGraph> {
  // Writes only the TGraph record, so that WriteGraph can use it as the whole object and
  // WriteGraphErrors as the nested base.
  static void WritePart(TBufferFile& b, const TGraph& g) {
    UInt_t c = b.WriteVersion(4);
    WriteNamedAttBases(b, g);
    b.Write<Int_t>(g.fNpoints);
    for (const Double_t* col : {g.fX, g.fY}) {
      // The marker byte announces that the array is present; fNpoints gives its length, so no
      // count is repeated. It is written even for a graph without points.
      b.Write<Char_t>(1);
      b.WriteFastArray(col, size_t(g.fNpoints));
    }
    // Stored as a pointer to an empty list, with class header, which is why ReadPart uses
    // SkipObjectPointer here and not SkipInline.
    TList empty;
    b.WriteObject(&empty);  // fFunctions
    b.Write<UInt_t>(0);     // fHistogram
    b.Write<Double_t>(g.fMinimum);
    b.Write<Double_t>(g.fMaximum);
    b.SetByteCount(c);
  }
  static void ReadPart(TBufferFile& b, TGraph& g) {
    UInt_t s, c;
    ReadClassVersion(b, "TGraph", 4, 4, s, c);
    ReadNamedAttBases(b, g);
    Int_t n = b.Read<Int_t>();
    // Each point needs 8 bytes per column, so a count above a eighth of the remaining bytes is
    // refused before Set allocates. With 80 bytes left, at most 10 points pass.
    if (n < 0 || size_t(n) > b.Remaining() / 8) b.Fail("graph " + std::string(g.GetName()) + " has a bad point count");
    g.Set(n);
    // The column pointers are picked up after Set, because resizing may replace the arrays. A zero
    // marker means that no values follow, and the column stays as Set left it.
    for (Double_t* col : {g.fX, g.fY}) {
      if (b.Read<Char_t>() != 0) b.ReadFastArray(col, size_t(n));
    }
    SkipObjectPointer(b);  // fFunctions
    SkipObjectPointer(b);  // fHistogram
    g.fMinimum = b.Read<Double_t>();
    g.fMaximum = b.Read<Double_t>();
    b.CheckByteCount(s, c, "TGraph");
  }
  static Double_t* Column(TGraph& g, Int_t k) { return g.Column(k); }
  // Reuses the non-const accessor; the result is const again, so a writer can read the column but
  // not change it through this pointer.
  static const Double_t* Column(const TGraph& g, Int_t k) { return const_cast<TGraph&>(g).Column(k); }
  static Int_t Npoints(const TGraph& g) { return g.fNpoints; }
};

namespace {

void WriteGraph(TBufferFile& b, const void* p) { Access<TGraph>::WritePart(b, *static_cast<const TGraph*>(p)); }
void ReadGraph(TBufferFile& b, void* p) { Access<TGraph>::ReadPart(b, *static_cast<TGraph*>(p)); }

void WriteGraphErrors(TBufferFile& b, const void* p) {
  auto& g = *static_cast<const TGraphErrors*>(p);
  UInt_t c = b.WriteVersion(3);
  Access<TGraph>::WritePart(b, g);
  // Columns 2 and 3 are the x and y errors, in the order of fEX and fEY in the StreamerInfo. Each
  // has a marker byte and fNpoints values, like the coordinates in WritePart.
  for (Int_t k : {2, 3}) {
    b.Write<Char_t>(1);
    b.WriteFastArray(Access<TGraph>::Column(g, k), size_t(Access<TGraph>::Npoints(g)));
  }
  b.SetByteCount(c);
}

void ReadGraphErrors(TBufferFile& b, void* p) {
  auto& g = *static_cast<TGraphErrors*>(p);
  UInt_t s, c;
  ReadClassVersion(b, "TGraphErrors", 3, 3, s, c);
  // This must come before the error columns: it reads the point count and sizes the graph, and the
  // loop below takes both its length and its targets from that.
  Access<TGraph>::ReadPart(b, g);
  for (Int_t k : {2, 3}) {
    if (b.Read<Char_t>() != 0) b.ReadFastArray(Access<TGraph>::Column(g, k), size_t(Access<TGraph>::Npoints(g)));
  }
  b.CheckByteCount(s, c, "TGraphErrors");
}

}  // namespace

template <>
struct ROOT::IO::Access<TMatrixTBase<Double_t>> {
  static void Write(TBufferFile& b, const TMatrixTBase<Double_t>& m) {
    UInt_t c = b.WriteVersion(5);
    WriteTObjectBase(b, m);
    // The six integers are written in StreamerInfo order. The list in Read must name them in the
    // same sequence, as they all have the same type and a swap would not upset the byte count.
    for (Int_t v : {m.fNrows, m.fNcols, m.fRowLwb, m.fColLwb, m.fNelems, m.fNrowIndex}) b.Write<Int_t>(v);
    b.Write<Double_t>(m.fTol);
    b.Write<Bool_t>(m.fIsOwner);
    b.SetByteCount(c);
  }
  static void Read(TBufferFile& b, TMatrixTBase<Double_t>& m) {
    UInt_t s, c;
    ReadClassVersion(b, "TMatrixTBase<double>", 5, 5, s, c);
    ReadTObjectBase(b, m);
    for (Int_t* v : {&m.fNrows, &m.fNcols, &m.fRowLwb, &m.fColLwb, &m.fNelems, &m.fNrowIndex}) *v = b.Read<Int_t>();
    m.fTol = b.Read<Double_t>();
    m.fIsOwner = b.Read<Bool_t>();
    // The product is formed in 64 bits, so 65536 * 65536 gives 2^32 and cannot wrap round to match
    // fNelems. The sign checks are needed as well: -3 * -4 = 12 would otherwise agree with 12
    // elements.
    if (m.fNrows < 0 || m.fNcols < 0 || Long64_t(m.fNrows) * m.fNcols != m.fNelems) b.Fail("matrix with bad dimensions");
    b.CheckByteCount(s, c, "TMatrixTBase<double>");
  }
};

template <>
struct ROOT::IO::Access<TMatrixT<Double_t>> {
  static void Write(TBufferFile& b, const void* p) {
    auto& m = *static_cast<const TMatrixT<Double_t>*>(p);
    UInt_t c = b.WriteVersion(4);
    Access<TMatrixTBase<Double_t>>::Write(b, m);
    b.Write<Char_t>(1);
    b.WriteFastArray(m.fElements.data(), m.fElements.size());
    b.SetByteCount(c);
  }
  static void Read(TBufferFile& b, void* p) {
    auto& m = *static_cast<TMatrixT<Double_t>*>(p);
    UInt_t s, c;
    ReadClassVersion(b, "TMatrixT<double>", 4, 4, s, c);
    Access<TMatrixTBase<Double_t>>::Read(b, m);
    // The base check has ensured that fNelems is not negative, so the cast to size_t keeps its
    // value. The size is compared with the remaining data before the vector is allocated.
    if (size_t(m.fNelems) > b.Remaining() / 8) b.Fail("matrix elements run past the record");
    // Sizes the vector and clears it, so a zero marker byte yields a matrix of zeros with the
    // right number of elements.
    m.fElements.assign(size_t(m.fNelems), 0.0);
    if (b.Read<Char_t>() != 0) b.ReadFastArray(m.fElements.data(), m.fElements.size());
    b.CheckByteCount(s, c, "TMatrixT<double>");
  }
};

namespace {

// Describes the layouts that the writers above produce by hand. Member order, types and class
// versions here must be changed together with the matching Write, or the description no longer
// fits the data.
void RegisterHistInfos() {
  RegisterStreamerInfo(MakeInfo(
      "TAxis", 10,
      {BaseOf("TNamed", "The basis for a named object (name, title)"), BaseOf("TAttAxis", "Axis attributes"),
       Basic("fNbins", kInt, "int", "Number of bins"), Basic("fXmin", kDouble, "double", "low edge of first bin"),
       Basic("fXmax", kDouble, "double", "upper edge of last bin"),
       Object("fXbins", "TArrayD", 24, false, "Bin edges array in X"),
       Basic("fFirst", kInt, "int", "first bin to display"), Basic("fLast", kInt, "int", "last bin to display"),
       Basic("fBits2", kUShort, "unsigned short", "second bit status word"),
       Basic("fTimeDisplay", kBool, "bool", "on/off displaying time values instead of numerics"),
       String("fTimeFormat", "Date&time format, ex: 09/12/99 12:34:00"),
       ObjectPointer("fLabels", "THashList", false, "List of labels"),
       ObjectPointer("fModLabs", "TList", false, "List of modified labels")}));
  // The flag true on fFunctions goes with the inline list that TH1 writes; TGraph passes false for
  // its pointer form. The fBuffer entry names its length member together with the class and
  // version that hold it, so raising the TH1 version affects that entry too.
  RegisterStreamerInfo(MakeInfo(
      "TH1", 8,
      {BaseOf("TNamed", "The basis for a named object (name, title)"), BaseOf("TAttLine", "Line attributes"),
       BaseOf("TAttFill", "Fill area attributes"), BaseOf("TAttMarker", "Marker attributes"),
       Basic("fNcells", kInt, "int", "number of bins(1D), cells (2D) +U/Overflows"),
       Object("fXaxis", "TAxis", 216, true, "X axis descriptor"), Object("fYaxis", "TAxis", 216, true, "Y axis descriptor"),
       Object("fZaxis", "TAxis", 216, true, "Z axis descriptor"),
       Basic("fBarOffset", kShort, "short", "(1000*offset) for bar charts or legos"),
       Basic("fBarWidth", kShort, "short", "(1000*width) for bar charts or legos"),
       Basic("fEntries", kDouble, "double", "Number of entries"), Basic("fTsumw", kDouble, "double", "Total Sum of weights"),
       Basic("fTsumw2", kDouble, "double", "Total Sum of squares of weights"),
       Basic("fTsumwx", kDouble, "double", "Total Sum of weight*X"),
       Basic("fTsumwx2", kDouble, "double", "Total Sum of weight*X*X"),
       Basic("fMaximum", kDouble, "double", "Maximum value for plotting"),
       Basic("fMinimum", kDouble, "double", "Minimum value for plotting"),
       Basic("fNormFactor", kDouble, "double", "Normalization factor"),
       Object("fContour", "TArrayD", 24, false, "Array to display contour levels"),
       Object("fSumw2", "TArrayD", 24, false, "Array of sum of squares of weights"),
       String("fOption", "histogram options"),
       ObjectPointer("fFunctions", "TList", true, "->Pointer to list of functions (fits and user)"),
       Basic("fBufferSize", kCounter, "int", "fBuffer size"),
       BasicPointer("fBuffer", kDouble, "double", "fBufferSize", "TH1", 8, "[fBufferSize] entry buffer"),
       Basic("fBinStatErrOpt", kInt, "TH1::EBinErrorOpt", "option for bin statistical errors"),
       Basic("fStatOverflows", kInt, "TH1::EStatOverflows", "per object flag to use under/overflows in statistics")}));
  RegisterStreamerInfo(MakeInfo("TH2", 5, {BaseOf("TH1", "1-Dim histogram base class"),
                                           Basic("fScalefactor", kDouble, "double", "Scale factor"),
                                           Basic("fTsumwy", kDouble, "double", "Total Sum of weight*Y"),
                                           Basic("fTsumwy2", kDouble, "double", "Total Sum of weight*Y*Y"),
                                           Basic("fTsumwxy", kDouble, "double", "Total Sum of weight*X*Y")}));
  // Has no members but still needs a description, because TH3 lists it as a base and writes a
  // record for it.
  RegisterStreamerInfo(MakeInfo("TAtt3D", 1, {}));
  RegisterStreamerInfo(MakeInfo("TH3", 6, {BaseOf("TH1", "1-Dim histogram base class"), BaseOf("TAtt3D", "3D attributes"),
                                           Basic("fTsumwy", kDouble, "double", "Total Sum of weight*Y"),
                                           Basic("fTsumwy2", kDouble, "double", "Total Sum of weight*Y*Y"),
                                           Basic("fTsumwxy", kDouble, "double", "Total Sum of weight*X*Y"),
                                           Basic("fTsumwz", kDouble, "double", "Total Sum of weight*Z"),
                                           Basic("fTsumwz2", kDouble, "double", "Total Sum of weight*Z*Z"),
                                           Basic("fTsumwxz", kDouble, "double", "Total Sum of weight*X*Z"),
                                           Basic("fTsumwyz", kDouble, "double", "Total Sum of weight*Y*Z")}));
  // The concrete histograms: their dimension's class, then the cell array.
  struct Concrete {
    const char* fName;
    Int_t fVersion;
    const char* fBase;
    const char* fBaseTitle;
    const char* fArray;
  };
  for (Concrete k : {Concrete{"TH1F", 3, "TH1", "1-Dim histogram base class", "TArrayF"},
                     Concrete{"TH1D", 3, "TH1", "1-Dim histogram base class", "TArrayD"},
                     Concrete{"TH1I", 3, "TH1", "1-Dim histogram base class", "TArrayI"},
                     Concrete{"TH2F", 4, "TH2", "2-Dim histogram base class", "TArrayF"},
                     Concrete{"TH2D", 4, "TH2", "2-Dim histogram base class", "TArrayD"},
                     Concrete{"TH3F", 4, "TH3", "3-Dim histogram base class", "TArrayF"},
                     Concrete{"TH3D", 4, "TH3", "3-Dim histogram base class", "TArrayD"}}) {
    // Both parts are described as bases, since these classes inherit their cell storage from the
    // array class and add no members of their own.
    RegisterStreamerInfo(
        MakeInfo(k.fName, k.fVersion, {BaseOf(k.fBase, k.fBaseTitle), BaseOf(k.fArray, "Array of values")}));
  }
  RegisterStreamerInfo(MakeInfo("TProfile", 7, {BaseOf("TH1D", "1-Dim histograms (one double per channel)"),
                                                Object("fBinEntries", "TArrayD", 24, false, "number of entries per bin"),
                                                Basic("fErrorMode", kInt, "EErrorType", "Option to compute errors"),
                                                Basic("fYmin", kDouble, "double", "Lower limit in Y (if set)"),
                                                Basic("fYmax", kDouble, "double", "Upper limit in Y (if set)"),
                                                Basic("fTsumwy", kDouble, "double", "Total Sum of weight*Y"),
                                                Basic("fTsumwy2", kDouble, "double", "Total Sum of weight*Y*Y"),
                                                Object("fBinSumw2", "TArrayD", 24, false, "Array of sum of squares of weights per bin")}));
  RegisterStreamerInfo(MakeInfo(
      "TGraph", 4,
      {BaseOf("TNamed", "The basis for a named object (name, title)"), BaseOf("TAttLine", "Line attributes"),
       BaseOf("TAttFill", "Fill area attributes"), BaseOf("TAttMarker", "Marker attributes"),
       Basic("fNpoints", kCounter, "int", "Number of points <= fMaxSize"),
       BasicPointer("fX", kDouble, "double", "fNpoints", "TGraph", 4, "[fNpoints] array of X points"),
       BasicPointer("fY", kDouble, "double", "fNpoints", "TGraph", 4, "[fNpoints] array of Y points"),
       ObjectPointer("fFunctions", "TList", false, "Pointer to list of functions (fits and user)"),
       ObjectPointer("fHistogram", "TH1F", false, "Pointer to histogram used for drawing axis"),
       Basic("fMinimum", kDouble, "double", "Minimum value for plotting along y"),
       Basic("fMaximum", kDouble, "double", "Maximum value for plotting along y")}));
  // The length of both error arrays is fNpoints, which lives in the base class. That is why the
  // entries refer to TGraph version 4 and not to TGraphErrors version 3.
  RegisterStreamerInfo(MakeInfo("TGraphErrors", 3,
                                {BaseOf("TGraph", "Graph graphics class"),
                                 BasicPointer("fEX", kDouble, "double", "fNpoints", "TGraph", 4, "[fNpoints] array of X errors"),
                                 BasicPointer("fEY", kDouble, "double", "fNpoints", "TGraph", 4, "[fNpoints] array of Y errors")}));
  RegisterStreamerInfo(MakeInfo("TMatrixTBase<double>", 5,
                                {BaseOf("TObject", "Basic ROOT object"), Basic("fNrows", kInt, "int", "number of rows"),
                                 Basic("fNcols", kInt, "int", "number of columns"),
                                 Basic("fRowLwb", kInt, "int", "lower bound of the row index"),
                                 Basic("fColLwb", kInt, "int", "lower bound of the col index"),
                                 Basic("fNelems", kInt, "int", "number of elements in matrix"),
                                 Basic("fNrowIndex", kInt, "int", "length of row index array (= fNrows+1) wich is only used for sparse matrices"),
                                 Basic("fTol", kDouble, "double", "sqrt(epsilon); epsilon is smallest number number so that  1+epsilon > 1"),
                                 Basic("fIsOwner", kBool, "bool", "!default kTRUE, when Use array kFALSE")}));
  RegisterStreamerInfo(MakeInfo("TMatrixT<double>", 4,
                                {BaseOf("TMatrixTBase<double>", "Matrix base class (template)"),
                                 BasicPointer("fElements", kDouble, "double", "fNelems", "TMatrixTBase<double>", 5,
                                              "[fNelems] elements themselves")}));
}

void WriteLabels(TBufferFile& b, const void* p) { WriteTListBody(b, *static_cast<const THashList*>(p)); }
void ReadLabels(TBufferFile& b, void* p) { ReadTListBody(b, *static_cast<THashList*>(p)); }

// The initializer runs during static initialization, so the codecs are in place without an
// explicit call. The registries it fills must be usable that early, and a static library needs
// some other reference to this object file for it to be linked in.
const bool kRegistered = [] {
  RegisterHistInfos();
  RegisterCodec(MakeCodec<THashList>("THashList", 0, &WriteLabels, &ReadLabels));
  RegisterHist<TH1F, TH1, TArrayF>();
  RegisterHist<TH1D, TH1, TArrayD>();
  RegisterHist<TH1I, TH1, TArrayI>();
  RegisterHist<TH2F, TH2, TArrayF>();
  RegisterHist<TH2D, TH2, TArrayD>();
  RegisterHist<TH3F, TH3, TArrayF>();
  RegisterHist<TH3D, TH3, TArrayD>();
  // Built by hand because RegisterHist would install the plain WriteHist and ReadHist, which do
  // not handle the profile's extra members. The attach hook is the same, so profiles join a
  // directory like other histograms.
  ClassCodec profile = MakeCodec<TProfile>("TProfile", 7, &Access<TProfile>::Write, &Access<TProfile>::Read);
  profile.fAttach = &AttachHist;
  RegisterCodec(profile);
  RegisterCodec(MakeCodec<TGraph>("TGraph", 4, &WriteGraph, &ReadGraph));
  RegisterCodec(MakeCodec<TGraphErrors>("TGraphErrors", 3, &WriteGraphErrors, &ReadGraphErrors));
  ClassCodec matrix = MakeCodec<TMatrixT<Double_t>>("TMatrixT<double>", 4, &Access<TMatrixT<Double_t>>::Write,
                                                    &Access<TMatrixT<Double_t>>::Read);
  RegisterCodec(matrix);
  // Makes the typedef name lead to the same codec as the template name, so either spelling can be
  // looked up.
  AddCodecAlias("TMatrixD", "TMatrixT<double>");
  return true;
}();

}  // namespace
