// Mathematical constants of the physics, as the doubles nearest to them.
#ifndef LINK_TOOLKIT_PHYSICS_CONSTANTS_H
#define LINK_TOOLKIT_PHYSICS_CONSTANTS_H

namespace physics {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kPiSquared = 9.869604401089358;          // π²
inline constexpr double kTwoPiSquared = 19.739208802178716;      // 2π²
inline constexpr double kInvTwoPiSquared = 0.05066059182116889;  // 1/(2π²)

}  // namespace physics

#endif
