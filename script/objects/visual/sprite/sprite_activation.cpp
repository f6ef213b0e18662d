/*
 * Drives a sprite's blend degree, position, angle and scale along Bezier curves as time passes.
 * The setters store curves and switch on the blend or motion track, Begin sets the durations and
 * starts the clock, and Step turns the clock into a curve parameter and writes the evaluated
 * values through the target. A total_ above 0 marks a pending activation; the end of a play-once
 * run, Flush and Cancel put it back to 0. Curves should be set before Begin if their first points
 * are to show at once. Changing a curve during a play-once run first cuts the tracked curves at
 * the point reached.
 */
#include "script/objects/visual/sprite/sprite_activation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/stream/file_object.h"
#include "script/objects/visual/sprite/bezier_curve.h"
#include "script/runtime/values/qs_record_io.h"
#include "sprite/base/image_sprite.h"

namespace {

// 16.16 fixed-point positions in the drawing parameters.
constexpr std::uint32_t kFixedPointPositions = 0x40;

// Nearest integer, ties to even, held inside the int32 range (NaN gives 0).
std::int32_t RoundToInt32(double value) {
    if (!(value == value)) return 0;
    const double rounded = std::nearbyint(value);
    // Both limits are tested on the double, because converting a value outside the int32 range is
    // undefined. A double holds both limits exactly.
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

std::int32_t BlendDegreeOf(double value) {
    return RoundToInt32(value * 256.0);
}

// With the fixed-point flag set, 1.5 becomes 98304; without it, 1.5 is rounded to 2. The flags
// must come from the same parameters the position is stored in.
ImagePoint PositionOf(VFloatPoint point, std::uint32_t flags) {
    const double scale = (flags & kFixedPointPositions) != 0 ? 65536.0 : 1.0;
    return {RoundToInt32(point.x * scale), RoundToInt32(point.y * scale)};
}

// Replaces the curve by its part from the parameter on; a curve too short to split becomes empty.
template <typename Curve, typename Splitter>
void KeepAhead(Curve* curve, double parameter, Splitter split) {
    Curve ahead;
    // The null argument stands for the part before the parameter, which is not wanted. The split
    // writes to a separate curve because the original is still its input.
    if (!split(*curve, parameter, nullptr, &ahead)) ahead.clear();
    *curve = std::move(ahead);
}

// The values are written as raw memory after their count, so the layout of T is part of the save
// format. An empty list is just a count of 0.
template <typename T>
bool WriteValues(TZKFileObject* file, const std::vector<T>& values) {
    const auto count = static_cast<std::int32_t>(values.size());
    const auto bytes = static_cast<std::uint32_t>(values.size() * sizeof(T));
    return WriteRecordInt32(file, count) && (bytes == 0 || file->Write(values.data(), bytes) == bytes);
}

// A count and that many values; refused when the count is negative or more than the file holds.
template <typename T>
bool ReadValues(TZKFileObject* file, std::vector<T>* values) {
    std::int32_t count = 0;
    if (!ReadRecordInt32(file, &count) || count < 0) return false;
    // The size is worked out in 64 bits so that a large count can't wrap. It is checked against
    // the bytes left before the vector is allocated, so a damaged count doesn't cause a huge
    // allocation.
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sizeof(T);
    if (bytes > GetRecordBytesLeft(file)) return false;
    // Reading goes into a local vector, which leaves the caller's values unchanged if the read
    // falls short.
    std::vector<T> read(static_cast<std::size_t>(count));
    if (bytes != 0 && file->Read(read.data(), static_cast<std::uint32_t>(bytes)) != bytes) return false;
    *values = std::move(read);
    return true;
}

bool ReadFlag(TZKFileObject* file, bool* flag) {
    std::int32_t value = 0;
    if (!ReadRecordInt32(file, &value)) return false;
    *flag = value != 0;
    return true;
}

}  // namespace

void VSpriteActivation::Begin(const std::int32_t* durations, std::int32_t count, std::int32_t loopMode,
                              VSpriteActivationTarget& target) {
    durations_.assign(durations, durations + std::max(count, 0));
    // The sum is kept in 64 bits and capped at the int32 limit when stored, so long durations
    // can't overflow. Durations of 300 and 200 give a total of 500.
    std::int64_t total = 0;
    for (std::int32_t duration : durations_) total += duration;
    loopMode_ = loopMode;
    elapsed_ = 0;
    if (total <= 0) {
        // Flush does nothing unless total_ is above 0, so a total of 1 is set just to let it apply
        // the last points. Flush then resets it to 0.
        total_ = 1;
        Flush(target);
        return;
    }
    total_ =
        static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
    // With no track on there is nothing to apply, but the activation is already pending and its
    // clock runs.
    if (!blendTrack_ && !motionTrack_) return;
    ApplyControlPoints(false, target);
}

void VSpriteActivation::Step(std::int32_t delta, std::uint32_t animationFlags,
                             VSpriteActivationTarget& target) {
    if (total_ <= 0) return;
    // Held below the int32 limit: an activation that never ends itself keeps counting.
    elapsed_ = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(elapsed_) + delta,
                                                                std::numeric_limits<std::int32_t>::max()));
    std::int32_t time = elapsed_;
    if (loopMode_ == kRepeat) {
        // With a total of 1000, an elapsed time of 2300 wraps to 300.
        elapsed_ %= total_;
        time = elapsed_;
    } else if (loopMode_ == kBackAndForth) {
        // Odd rounds run backwards. With a total of 1000, elapsed 1300 is round 1 and 300 into it,
        // so the curve time is 700; elapsed 2300 is round 2, so the time is 300. The clock is kept
        // within two rounds (1300 and 300 here) so that the next step still knows the direction.
        const std::int32_t round = elapsed_ / total_;
        const std::int32_t into = elapsed_ % total_;
        const bool back = (round & 1) != 0;
        elapsed_ = back ? total_ + into : into;
        time = back ? total_ - into : into;
    }
    // A cleared flag shows the end of the curves in any mode, but only a play-once activation is
    // ended by it below.
    if ((animationFlags & kAnimationActivations) == 0 || time > total_) time = total_;
    ApplyAt(CurveParameter(time), target);
    // The final values were applied just above with parameter 1.0, so the curves can go. The
    // durations are dropped too, and the next Begin supplies new ones.
    if (loopMode_ == kPlayOnce && time >= total_) {
        blendTrack_ = false;
        motionTrack_ = false;
        total_ = 0;
        blendCurve_.clear();
        positionCurve_.clear();
        angleCurve_.clear();
        scaleCurve_.clear();
        durations_.clear();
    }
}

// Every segment covers an equal share of the parameter, however long it lasts. With durations 100
// and 300, time 250 is 150 into the second segment: (150 / 300 + 1) / 2 = 0.75.
double VSpriteActivation::CurveParameter(std::int32_t time) const {
    if (time >= total_) return 1.0;
    const auto count = static_cast<double>(durations_.size());
    std::int64_t left = time;
    for (std::size_t i = 0; i < durations_.size(); ++i) {
        // A segment of duration 0 fails this test for any time left of 0 or more, so it is passed
        // over and never used as a divisor.
        if (left < durations_[i])
            return (static_cast<double>(left) / durations_[i] + static_cast<double>(i)) / count;
        left -= durations_[i];
    }
    // Only a loaded record whose durations fall short of its total gets here.
    return 1.0;
}

void VSpriteActivation::ApplyAt(double parameter, VSpriteActivationTarget& target) {
    if (blendTrack_ && !blendCurve_.empty()) {
        const std::int32_t degree = BlendDegreeOf(EvaluateBezierCurve(blendCurve_, parameter));
        if (target.GetBlendDegreeValue() != degree) target.SetBlendDegreeValue(degree);
    }
    if (!motionTrack_) return;
    VSpriteParam param;
    target.GetDrawingParameter(&param);
    // The copy is compared with the result at the end, so that a step that changes nothing does
    // not write to the sprite. A curve without points leaves its field as it was read.
    const VSpriteParam before = param;
    if (!positionCurve_.empty())
        param.ptDstPos = PositionOf(EvaluateBezierCurve2D(positionCurve_, parameter), param.nFlags);
    if (!angleCurve_.empty())
        param.rRevAngle = static_cast<float>(EvaluateBezierCurve(angleCurve_, parameter));
    if (!scaleCurve_.empty()) {
        const VFloatPoint scale = EvaluateBezierCurve2D(scaleCurve_, parameter);
        param.rHorzUnit = scale.x;
        param.rVertUnit = scale.y;
    }
    if (param.ptDstPos.x != before.ptDstPos.x || param.ptDstPos.y != before.ptDstPos.y ||
        param.rRevAngle != before.rRevAngle || param.rHorzUnit != before.rHorzUnit ||
        param.rVertUnit != before.rVertUnit) {
        target.SetDrawingParameter(param);
    }
}

// Writes the parameters without comparing them first, unlike ApplyAt, so a sprite with a motion
// track is set even when it already stands at the point.
void VSpriteActivation::ApplyControlPoints(bool last, VSpriteActivationTarget& target) {
    // front() and back() are undefined on an empty vector, so each use of pick comes after a test
    // for points. The generic lambda serves both number and point curves.
    const auto pick = [last](const auto& curve) { return last ? curve.back() : curve.front(); };
    if (blendTrack_ && !blendCurve_.empty()) target.SetBlendDegreeValue(BlendDegreeOf(pick(blendCurve_)));
    if (!motionTrack_) return;
    VSpriteParam param;
    target.GetDrawingParameter(&param);
    if (!positionCurve_.empty()) param.ptDstPos = PositionOf(pick(positionCurve_), param.nFlags);
    if (!angleCurve_.empty()) param.rRevAngle = static_cast<float>(pick(angleCurve_));
    if (!scaleCurve_.empty()) {
        param.rHorzUnit = pick(scaleCurve_).x;
        param.rVertUnit = pick(scaleCurve_).y;
    }
    target.SetDrawingParameter(param);
}

void VSpriteActivation::Flush(VSpriteActivationTarget& target) {
    // Curves that were set but not yet begun are left alone, since nothing is pending.
    if (total_ <= 0) return;
    ApplyControlPoints(true, target);
    if (blendTrack_) {
        blendCurve_.clear();
        blendTrack_ = false;
    }
    if (motionTrack_) {
        positionCurve_.clear();
        angleCurve_.clear();
        scaleCurve_.clear();
        motionTrack_ = false;
    }
    total_ = 0;
    loopMode_ = kPlayOnce;
}

// The sprite keeps its present values, as no control point is applied. Curves left behind have no
// effect while their track is off, but a later SetMotionCurves that gives only some of them takes
// up the rest again.
void VSpriteActivation::Cancel() {
    if (total_ <= 0) return;
    total_ = 0;
    blendTrack_ = false;
    motionTrack_ = false;
}

// With a single duration of 1000 and 250 elapsed, the first quarter of each tracked curve is cut
// off and the remaining three quarters then take the full 1000 from time 0. At time 0 there is
// nothing to cut, and looping activations keep their curves whole.
void VSpriteActivation::CutIfPlayingOnce() {
    if (total_ <= 0 || loopMode_ != kPlayOnce || elapsed_ <= 0) return;
    const double reached = static_cast<double>(std::min(elapsed_, total_)) / total_;
    elapsed_ = 0;
    if (blendTrack_) KeepAhead(&blendCurve_, reached, SplitBezierCurve);
    if (motionTrack_) {
        KeepAhead(&positionCurve_, reached, SplitBezierCurve2D);
        KeepAhead(&angleCurve_, reached, SplitBezierCurve);
        KeepAhead(&scaleCurve_, reached, SplitBezierCurve2D);
    }
}

void VSpriteActivation::SetBlendTarget(std::int32_t degree, VSpriteActivationTarget& target) {
    if (total_ > 0 && loopMode_ == kPlayOnce) {
        // The ramp replaces the blend curve, so only the motion curves are re-based.
        blendTrack_ = false;
        CutIfPlayingOnce();
    }
    // The ramp starts from the degree the sprite has now, so there is no jump. Evenly spaced
    // control points make a cubic curve a straight line: from 0 to 256 they are 0, 1/3, 2/3 and 1.
    const double from = target.GetBlendDegreeValue() / 256.0;
    const double to = degree / 256.0;
    const double third = (to - from) / 3.0;
    blendCurve_ = {from, from + third, to - third, to};
    blendTrack_ = true;
}

void VSpriteActivation::SetBlendCurve(std::vector<double> values) {
    // The cut comes first because it also resets the clock, which the motion curves share. Without
    // it, the new blend curve would start part of the way in.
    CutIfPlayingOnce();
    blendCurve_ = std::move(values);
    blendTrack_ = true;
}

void VSpriteActivation::SetMotionCurves(const std::vector<VFloatPoint>* position,
                                        const std::vector<double>* angle,
                                        const std::vector<VFloatPoint>* scale) {
    // The cut must precede the copies: curves that stay continue from the point reached, while the
    // new ones are stored whole.
    CutIfPlayingOnce();
    if (position != nullptr) positionCurve_ = *position;
    if (angle != nullptr) angleCurve_ = *angle;
    if (scale != nullptr) scaleCurve_ = *scale;
    motionTrack_ = true;
}

// The chain stops at the first failed write. Curves are saved even when their track is off, and
// the order of the fields must match Load exactly.
bool VSpriteActivation::Save(TZKFileObject* file) const {
    return WriteRecordInt32(file, elapsed_) && WriteRecordInt32(file, blendTrack_ ? 1 : 0) &&
           WriteValues(file, blendCurve_) && WriteRecordInt32(file, motionTrack_ ? 1 : 0) &&
           WriteValues(file, positionCurve_) && WriteValues(file, angleCurve_) &&
           WriteValues(file, scaleCurve_) && WriteRecordInt32(file, loopMode_) &&
           WriteRecordInt32(file, total_) && WriteValues(file, durations_);
}

TZKError VSpriteActivation::Load(TZKFileObject* file) {
    // Everything is read into a separate object and moved over only after the last field succeeds,
    // so a failure halfway can't leave new curves with an old clock.
    VSpriteActivation loaded;
    if (!ReadRecordInt32(file, &loaded.elapsed_) || !ReadFlag(file, &loaded.blendTrack_) ||
        !ReadValues(file, &loaded.blendCurve_) || !ReadFlag(file, &loaded.motionTrack_) ||
        !ReadValues(file, &loaded.positionCurve_) || !ReadValues(file, &loaded.angleCurve_) ||
        !ReadValues(file, &loaded.scaleCurve_) || !ReadRecordInt32(file, &loaded.loopMode_) ||
        !ReadRecordInt32(file, &loaded.total_) || !ReadValues(file, &loaded.durations_)) {
        return MakeErrorCode(1);
    }
    *this = std::move(loaded);
    return nullptr;
}
