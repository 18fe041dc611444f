// Basic ROOT type names and constants used in signatures everywhere.
#pragma once

#include <cstdint>

typedef char Char_t;                 ///< signed character, 1 byte
typedef unsigned char UChar_t;       ///< unsigned character, 1 byte
typedef short Short_t;               ///< signed short integer, 2 bytes
typedef unsigned short UShort_t;     ///< unsigned short integer, 2 bytes
typedef int Int_t;                   ///< signed integer, 4 bytes
typedef unsigned int UInt_t;         ///< unsigned integer, 4 bytes
typedef int Seek_t;                  ///< file seek offset (small files)
typedef long Long_t;                 ///< signed long integer
typedef unsigned long ULong_t;       ///< unsigned long integer
typedef float Float_t;               ///< float, 4 bytes
typedef float Float16_t;             ///< float stored with reduced precision in files
typedef double Double_t;             ///< double, 8 bytes
typedef double Double32_t;           ///< double stored as float in files
typedef long double LongDouble_t;    ///< long double
typedef char Text_t;                 ///< general string character
typedef bool Bool_t;                 ///< boolean
typedef unsigned char Byte_t;        ///< byte
typedef short Version_t;             ///< class version number
typedef const char Option_t;         ///< option string (const char)
typedef int Ssiz_t;                  ///< string size
typedef float Real_t;                ///< TVector and TMatrix element type
typedef long long Long64_t;          ///< portable signed 64-bit integer
typedef unsigned long long ULong64_t;  ///< portable unsigned 64-bit integer
typedef double Axis_t;               ///< axis values
typedef double Stat_t;               ///< statistics
typedef short Font_t;                ///< font number
typedef short Style_t;               ///< line, fill or marker style
typedef short Marker_t;              ///< marker number
typedef short Width_t;               ///< line width
typedef short Color_t;               ///< colour number
typedef short SCoord_t;              ///< screen coordinate
typedef double Coord_t;              ///< pad world coordinate
typedef float Angle_t;               ///< graphics angle
typedef float Size_t;                ///< attribute size

constexpr Bool_t kTRUE = true;
constexpr Bool_t kFALSE = false;

constexpr Int_t kMaxUChar = 256;
constexpr Int_t kMaxChar = kMaxUChar >> 1;
constexpr Int_t kMinChar = -kMaxChar - 1;
constexpr Int_t kMaxUShort = 65534;
constexpr Int_t kMaxShort = kMaxUShort >> 1;
constexpr Int_t kMinShort = -kMaxShort - 1;
constexpr UInt_t kMaxUInt = UInt_t(~0);
constexpr Int_t kMaxInt = Int_t(kMaxUInt >> 1);
constexpr Int_t kMinInt = -kMaxInt - 1;
constexpr ULong64_t kMaxULong64 = ULong64_t(~0LL);
constexpr Long64_t kMaxLong64 = Long64_t(kMaxULong64 >> 1);
constexpr Long64_t kMinLong64 = -kMaxLong64 - 1;
constexpr Int_t kNPOS = -1;  ///< "not found" position of TString searches
