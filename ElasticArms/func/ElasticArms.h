// The elastic-arms model of one slice: hits of two views, a vertex and M straight arms leaving
// it, and the fuzzy membership of every hit in every arm at a temperature T. Its energy rewards
// hits near their arms, charges lambda for a hit left to noise and pulls the vertex onto the
// nearest well-attached hit of each arm. Working lists are public: the seed search, the vertex
// producer and the probe read them after an operation.
#pragma once

#include <vector>

namespace earms {

class ElasticArms {
public:
  typedef std::vector<std::vector<double>> matrix;  ///< rows = hits, columns = arms

  /// n hits (all zero, view 0) and m arms (zero directions), vertex at the origin, lambda = l,
  /// lambda_V = lv, T = 200.
  ElasticArms(unsigned int n, unsigned int m, double l, double lv);

  /// Hit i at (z, xory) of view 0 (x) or 1 (y) with weight 1/sigma^2; requires i < N.
  void SetHit(unsigned int i, double z, double xory, double sigma, int view);
  /// Temperature: T = t, beta = 1/t.
  void SetT(double t);
  /// Noise cost lambda.
  void SetLambda(double lam);
  /// Vertex; each hit's squared distance from it in its own view is recomputed at once.
  void SetVertex(double x, double y, double z);
  /// Arm a along (sin th cos ph, sin th sin ph, cos th); requires a < M.
  void SetArm(unsigned int a, double theta, double phi);

  /// Every hit's distance from every arm and its exponential, from the current state.
  void UpdateMia();
  void UpdateVia();
  void UpdateDaa();
  /// The three updates, then the energy of the current state. Distances are recomputed only for
  /// the arms whose direction, the vertex or the temperature changed since they were last
  /// computed (the same values a full UpdateMia gives: a grid search or a gradient step moves
  /// one arm at a time).
  double E();
  /// While on, each column UpdateMiaArm computes is kept with its inputs (vertex, direction,
  /// temperature) and copied, not recomputed, when an arm is given the same inputs again: the
  /// grid search tries the same directions for every arm of a vertex. Off, or a hit changed:
  /// nothing kept.
  void KeepColumns(bool on);

  unsigned int fN;          ///< number of hits
  double fT;                ///< temperature
  double fBeta;             ///< 1 / fT
  double fLambda;           ///< noise cost lambda
  double fLambdaV;          ///< vertex-term scale lambda_V
  double fExpBetaLambda;    ///< exp(-beta lambda)
  std::vector<double> fXorY;  ///< measured coordinate of each hit (cm)
  std::vector<int> fView;     ///< 0 (x) or 1 (y)
  std::vector<double> fZ;     ///< z of each hit (cm)
  std::vector<double> fWsqr;  ///< 1 / sigma^2 of each hit
  std::vector<double> fDhi;   ///< squared distance of each hit from the vertex in its view
  std::vector<double> fDaa;   ///< vertex-gap term of each arm
  matrix fMia;                ///< weighted distance of hit i from arm a
  matrix fExpBetaMia;         ///< exp(-beta M_ia)
  matrix fVia;                ///< membership of hit i in arm a
  double fX0, fY0, fZ0;       ///< vertex (cm)
  unsigned int fM;            ///< number of arms
  std::vector<double> fdXds, fdYds, fdZds;  ///< unit direction of each arm

private:
  /// Column a of fMia and fExpBetaMia from the current state, and its stamp.
  void UpdateMiaArm(unsigned int a);
  /// The inputs column a was computed from: vertex, direction, beta.
  struct Stamp {
    double in[7];
    bool valid;
  };
  void StampOf(unsigned int a, double (&in)[7]) const;
  /// UpdateDaa after the membership sums per view (in fScratch) of `count` hits per view.
  void FinishDaa(const unsigned int (&count)[2]);

  std::vector<double> fScratch;  ///< per-view sums and minima of UpdateDaa
  std::vector<double> fInvNorm;  ///< 1 / |(du, dz)|^2 per view and arm, for UpdateMia
  std::vector<Stamp> fStamp;     ///< per arm; hits changed: none valid
  /// Columns kept under KeepColumns, all of one vertex and temperature (the first fNKept are in use).
  struct Kept {
    double in[7];
    std::vector<double> m, e;
  };
  bool fKeep = false;
  std::vector<Kept> fKept;
  std::size_t fNKept = 0;
};

}  // namespace earms
