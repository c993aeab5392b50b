#pragma once
// The lines a divided piece is cut along: the surface's lines laid flat as one strip with a
// line exactly at the seam and at every joint, and the strake planes' crossings with them.

#include <cstddef>
#include <functional>
#include <vector>

#include "calc/plane.h"
#include "calc/strip.h"

namespace zem {

// The angle in [0, 2 pi) by which `angle` lies past `from`, going round counterclockwise.
double AngleAfter(double angle, double from);

// Lines of the surface from the lower-circle angle `from` to `to` (radians), count + 1 of them
// with the first at `from` and the last at `to`: the equal-angle lines or the developable ones.
using LineDeveloper = std::function<std::vector<SpaceLine>(double from, double to, int count)>;
LineDeveloper EqualAngleDeveloper(const PieceCircles& piece);
// The developable rulings: lower angles evenly spaced, each upper angle the one of the ruling
// from it (calc/developable.h). Only for a piece whose DevelopableBand is Smooth.
LineDeveloper DevelopableDeveloper(const PieceCircles& piece);

// The whole development from its half (line 0 on the y axis, the seam last): the half mirrored
// (x -> -x in the plane; y -> -y and the angles negated in space) from the left seam end at
// angle -pi, then the half itself up to the right seam end at pi.
FlatStrip WholeStrip(const FlatStrip& half);

// The whole development with its seam at seamAngle (radians) and a line exactly at each joint
// angle. halfCount lines' steps make half the circle. With the seam at pi, the window's seam,
// the half is laid flat and mirrored, so that without joints the result is WholeStrip of
// LayFlat(develop(0, pi, halfCount)); joints that are not symmetric about the y axis, or
// another seam, lay the whole circle flat from the seam. jointLines gives the index of the line
// at the seam's start, each joint in order round, and the seam's end.
struct JointedStrip {
    FlatStrip strip;
    std::vector<std::size_t> jointLines;
    // The index, among the whole circle's lines counted from the seam, of the strip's first line
    // (DevelopRings; 0 for a strip that starts at the seam).
    std::size_t firstLine = 0;
};
JointedStrip DevelopWithJoints(const LineDeveloper& develop, int halfCount, double seamAngle,
                               std::vector<double> jointAngles);

// Strips for strakes each with its own joints. ringJoints gives, per strake, all its joints'
// lower-circle angles (radians) going round from its first, at which its strip starts and ends.
// The lines of the surface are made once for the whole circle from the seam, with a line at
// every joint of every strake, and each strake's strip lays the same lines flat from its first
// joint on: plates of neighbouring strakes then meet at the very same points of the surface,
// bit for bit, wherever their joints lie.
std::vector<JointedStrip> DevelopRings(const LineDeveloper& develop, int halfCount, double seamAngle,
                                       const std::vector<std::vector<double>>& ringJoints);

// The fraction along `line` at which the pencil plane of the given share (0: the lower circle's
// plane, 1: the upper one's) cuts it. Throws FabricationError(StrakePlanesCross, strakes) when
// it does not cut the line between its ends.
double StrakeFraction(const SpaceLine& line, const PieceCircles& piece, double share, int strakes);
// The same for every line of the strip.
std::vector<double> StrakeFractionsAt(const FlatStrip& strip, const PieceCircles& piece, double share, int strakes);
// The piece's line 6-A6 (the window's seam, lower angle pi) and its length on the neutral
// surface: strake heights are measured along it from the lower circle.
SpaceLine SeamLine(const PieceCircles& piece);
// The share of the pencil plane through the point `mm` along SeamLine from the lower circle, and
// back; 0 < mm < its length.
double ShareAtHeight(const PieceCircles& piece, double mm);
double HeightOfShare(const PieceCircles& piece, double share);

// The fraction along each line of the strip at which the plane of strake seam `seam` of
// `strakes` cuts it. The plane belongs to the pencil of the two circles' planes, at a share
// seam / strakes of the way from the lower plane to the upper one (z = share * H when they are
// parallel), so that the welded seam is a flat circle-like curve a fitter can check with a
// straight edge. Throws FabricationError when a plane does not cut every line between its ends.
std::vector<double> StrakeFractions(const FlatStrip& strip, const PieceCircles& piece, int seam, int strakes);


}  // namespace zem
