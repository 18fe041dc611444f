// TChain: the trees of one name in several files, read as one tree. Entry numbers are global;
// the file holding an entry is opened when it is first needed and the branch addresses bound
// on the chain are bound again on each file's tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TTree.h"

class TFile;

class TChain : public TTree {
 public:
  TChain();
  /// A chain of the trees at `name` ("tree" or "dir/tree") in each file added.
  explicit TChain(const char* name, const char* title = "");
  ~TChain() override;

  /// Adds `filename` and counts its entries (opening it briefly). Returns 1, or 0 when the file
  /// or its tree cannot be read (with an error line).
  virtual Int_t Add(const char* filename, Long64_t nentries = -1);
  /// The total number of entries of the files added so far.
  Long64_t GetEntries() const override { return fTotalEntries; }
  Int_t GetEntry(Long64_t entry, Int_t getall = 0) override;
  Int_t SetBranchAddress(const char* bname, void* add, TBranch** ptr = nullptr) override;
  using TTree::SetBranchAddress;
  /// The branch of the current file's tree (the first file is loaded when none is).
  TBranch* GetBranch(const char* name) override;
  TLeaf* GetLeaf(const char* name) override;
  /// Number of files added.
  Int_t GetNtrees() const { return Int_t(fFiles.size()); }
  /// Index of the file of the current tree (-1 before the first read).
  Int_t GetTreeNumber() const { return fCurrent; }
  /// The tree of the current file (owned by that file), or nullptr.
  TTree* GetTree() const { return fTree; }
  /// Opens the file holding global entry `entry`; returns the local entry, or -1.
  Long64_t LoadTree(Long64_t entry);

 protected:
  Int_t SetBranchAddressTyped(const char* bname, void* add, char type, TBranch** ptr) override;
  Int_t SetBranchAddressObject(const char* bname, void* add, const ROOT::IO::ClassCodec* codec, Bool_t isPointer,
                               TBranch** ptr) override;

 private:
  struct Binding {
    std::string fName;
    void* fAddress;
    char fType;  // leaf type code, 0 for untyped, 'E' for objects
    const ROOT::IO::ClassCodec* fCodec;
    Bool_t fIsPointer;
  };
  Int_t Bind(const Binding& b, TBranch** ptr);
  Bool_t LoadFile(Int_t index);

  std::string fTreePath;
  std::vector<std::string> fFiles;
  std::vector<Long64_t> fOffsets;  // first global entry of each file, plus the total at the end
  Long64_t fTotalEntries = 0;
  std::vector<Binding> fBindings;
  Int_t fCurrent = -1;
  std::unique_ptr<TFile> fFile;
  TTree* fTree = nullptr;

  ClassDefOverride(TChain, 5)
};
