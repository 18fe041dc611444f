// zev::SRLem: library event matching identification.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRLem {
 public:
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  void setDefault() {
    pid = -5;
    pidfit = -5;
    pidexp = -5;
    pidexpfit = -5;
    meany = -5;
    meanyfit = -5;
    meanyexp = -5;
    meanysig = -5;
    meanysigexp = -5;
    meanqfrac = -5;
    meanqfracfit = -5;
    meanqfracexp = -5;
    meanqfracsig = -5;
    meanqfracsigexp = -5;
    meanqfracbkg = -5;
    meanqfracbkgexp = -5;
    energydiff = -5;
    energydiffexp = -5;
    enrichfrac = -5;
    enrichfracexp = -5;
    fannid = -5;
    fannidenrich = -5;
    chisig = -5;
    chibkg = -5;
    chisigexp = -5;
    chibkgexp = -5;
    avginvE = -5;
    avgexpE = -5;
    avgsigE = -5;
    tmvabdtg = -5;
    tmvabdt = -5;
    tmvabdtd = -5;
    tmvabdtmf = -5;
    tmvamlp = -5;
    dectree = -5;
  }

  float pid = kSignalingNaNF;  ///< identification value
  float pidfit = kSignalingNaNF;  ///< identification value, fit
  float pidexp = kSignalingNaNF;  ///< identification value, exponential weights
  float pidexpfit = kSignalingNaNF;  ///< identification value, fit with exponential weights
  float meany = kSignalingNaNF;  ///< mean inelasticity y of the matches
  float meanyfit = kSignalingNaNF;  ///< mean y, fit
  float meanyexp = kSignalingNaNF;  ///< mean y, exponential weights
  float meanysig = kSignalingNaNF;  ///< mean y of the signal matches
  float meanysigexp = kSignalingNaNF;  ///< mean y of the signal matches, exponential weights
  float meanqfrac = kSignalingNaNF;  ///< mean matched charge fraction
  float meanqfracfit = kSignalingNaNF;  ///< mean matched charge fraction, fit
  float meanqfracexp = kSignalingNaNF;  ///< mean matched charge fraction, exponential weights
  float meanqfracsig = kSignalingNaNF;  ///< mean matched charge fraction of the signal matches
  float meanqfracsigexp = kSignalingNaNF;  ///< the same, exponential weights
  float meanqfracbkg = kSignalingNaNF;  ///< mean matched charge fraction of the background matches
  float meanqfracbkgexp = kSignalingNaNF;  ///< the same, exponential weights
  float energydiff = kSignalingNaNF;  ///< energy difference between the slice and its matches
  float energydiffexp = kSignalingNaNF;  ///< the same, exponential weights
  float enrichfrac = kSignalingNaNF;  ///< fraction of matches from the enriched library
  float enrichfracexp = kSignalingNaNF;  ///< the same, exponential weights
  float fannid = kSignalingNaNF;  ///< neural-network identification
  float fannidenrich = kSignalingNaNF;  ///< neural-network identification with the enriched library
  float chisig = kSignalingNaNF;  ///< chi-square against the signal matches
  float chibkg = kSignalingNaNF;  ///< chi-square against the background matches
  float chisigexp = kSignalingNaNF;  ///< chi-square against the signal matches, exponential weights
  float chibkgexp = kSignalingNaNF;  ///< chi-square against the background matches, exponential weights
  float avginvE = kSignalingNaNF;  ///< average inverse energy of the matches
  float avgexpE = kSignalingNaNF;  ///< average energy, exponential weights
  float avgsigE = kSignalingNaNF;  ///< average energy of the signal matches
  float tmvabdtg = kSignalingNaNF;  ///< output of the gradient-boosted decision tree
  float tmvabdt = kSignalingNaNF;  ///< output of the boosted decision tree
  float tmvabdtd = kSignalingNaNF;  ///< output of the decorrelated boosted decision tree
  float tmvabdtmf = kSignalingNaNF;  ///< output of the boosted decision tree with Fisher cuts
  float tmvamlp = kSignalingNaNF;  ///< output of the multilayer perceptron
  float dectree = kSignalingNaNF;  ///< output of the decision forest
};

}  // namespace zev
