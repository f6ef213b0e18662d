// The timed activation of a sprite: its blend degree and its position, angle and scale follow
// cubic Bezier curves over a list of segment durations, once, repeating or back and forth. The
// activation keeps the curves and the clock; the sprite it moves is reached through
// VSpriteActivationTarget, so the same steps serve every sprite type.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/core/error.h"
#include "script/objects/visual/resource/volume_envelope.h"

struct VSpriteParam;
class TZKFileObject;

// Bit 1 of the process-wide animation flags lets activations run; while it is clear every
// activation jumps to its end on the next step.
inline constexpr std::uint32_t kAnimationActivations = 0x02;

// What an activation reads and changes on its sprite.
class VSpriteActivationTarget {
public:
    virtual std::int32_t GetBlendDegreeValue() = 0;
    virtual void SetBlendDegreeValue(std::int32_t degree) = 0;
    virtual void GetDrawingParameter(VSpriteParam* param) = 0;
    virtual void SetDrawingParameter(const VSpriteParam& param) = 0;

protected:
    ~VSpriteActivationTarget() = default;
};

class VSpriteActivation {
public:
    enum LoopMode : std::int32_t { kPlayOnce = 0, kRepeat = 1, kBackAndForth = 2 };

    // Stores the durations (ms) and the loop mode and starts at time 0 with the first control
    // points applied. A total of 0 (or less) ends at once with the last points applied.
    void Begin(const std::int32_t* durations, std::int32_t count, std::int32_t loopMode,
               VSpriteActivationTarget& target);
    // Moves the clock by delta ms and the sprite along the curves. A play-once activation ends
    // itself at its total time; the other modes run until flushed or cancelled.
    void Step(std::int32_t delta, std::uint32_t animationFlags, VSpriteActivationTarget& target);
    // Applies the last control points and ends the activation.
    void Flush(VSpriteActivationTarget& target);
    // Ends the activation where it stands; the curves stay until the next change.
    void Cancel();
    bool IsPending() const { return total_ > 0; }

    // A straight ramp of the blend degree from its current value to the degree.
    void SetBlendTarget(std::int32_t degree, VSpriteActivationTarget& target);
    // The values are blend degrees divided by 256.
    void SetBlendCurve(std::vector<double> values);
    // Replaces each curve that is given; the others stay.
    void SetMotionCurves(const std::vector<VFloatPoint>* position, const std::vector<double>* angle,
                         const std::vector<VFloatPoint>* scale);

    // Fields 24-29 of the sprite's save record: elapsed time, blend track, motion track, loop mode
    // and total time, durations. Load changes nothing unless the whole part reads back intact; 1
    // for a short or damaged part.
    bool Save(TZKFileObject* file) const;
    TZKError Load(TZKFileObject* file);

    std::int32_t GetLoopMode() const { return loopMode_; }
    std::int32_t GetTotalTime() const { return total_; }
    std::int32_t GetElapsedTime() const { return elapsed_; }
    bool IsBlendTracked() const { return blendTrack_; }
    bool IsMotionTracked() const { return motionTrack_; }
    const std::vector<double>& GetBlendCurve() const { return blendCurve_; }
    const std::vector<VFloatPoint>& GetPositionCurve() const { return positionCurve_; }
    const std::vector<double>& GetAngleCurve() const { return angleCurve_; }
    const std::vector<VFloatPoint>& GetScaleCurve() const { return scaleCurve_; }
    const std::vector<std::int32_t>& GetDurations() const { return durations_; }

private:
    // Re-bases a pending play-once activation at the point reached: the tracked curves are cut
    // there, the clock starts again at 0 and the durations stay.
    void CutIfPlayingOnce();
    // The global curve parameter (0..1) for a time into the activation.
    double CurveParameter(std::int32_t time) const;
    // Applies the blend degree and the drawing parameters at the curve parameter; the parameters
    // are written back only when they change.
    void ApplyAt(double parameter, VSpriteActivationTarget& target);
    // Applies the first or the last control point of each tracked curve that has points.
    void ApplyControlPoints(bool last, VSpriteActivationTarget& target);

    bool blendTrack_ = false;
    bool motionTrack_ = false;
    std::vector<double> blendCurve_;
    std::vector<VFloatPoint> positionCurve_;
    std::vector<double> angleCurve_;
    std::vector<VFloatPoint> scaleCurve_;
    std::int32_t loopMode_ = kPlayOnce;
    std::int32_t total_ = 0;
    std::int32_t elapsed_ = 0;
    std::vector<std::int32_t> durations_;
};
