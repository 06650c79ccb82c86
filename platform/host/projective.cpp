/*
 * Builds 3x3 maps between four-cornered shapes by way of the unit square. A map from one set of
 * corners to another first undoes the square's map onto the first set, then applies its map onto
 * the second. Points come out as homogeneous triples, and dividing by w is left to the caller.
 */
#include "projective.h"

#include <cstddef>

namespace vantrel {

namespace {

// The points go round the quad and receive (0,0), (1,0), (1,1) and (0,1). For a parallelogram sx
// and sy are 0, so g and h vanish and the map is affine. p1, p2 and p3 must not lie on one line,
// or den is 0.
Matrix3 squareToQuad(const NormPoint& p0, const NormPoint& p1, const NormPoint& p2,
                     const NormPoint& p3) {
    const double sx = p0.u - p1.u + p2.u - p3.u, sy = p0.v - p1.v + p2.v - p3.v;
    const double dx1 = p1.u - p2.u, dx2 = p3.u - p2.u, dy1 = p1.v - p2.v, dy2 = p3.v - p2.v;
    const double den = dx1 * dy2 - dx2 * dy1;
    const double g = (sx * dy2 - dx2 * sy) / den, h = (dx1 * sy - sx * dy1) / den;
    return {{{p1.u - p0.u + g * p1.u, p3.u - p0.u + h * p3.u, p0.u},
             {p1.v - p0.v + g * p1.v, p3.v - p0.v + h * p3.v, p0.v},
             {g, h, 1}}};
}

}  // namespace

Matrix3 squareOnto(const NormPoint corners[4]) {
    // Round the square: top-left, top-right, bottom-right, bottom-left.
    return squareToQuad(corners[0], corners[1], corners[3], corners[2]);
}

Matrix3 inverse(const Matrix3& m) {
    Matrix3 adj;
    for (std::size_t r = 0; r < 3; r++)
        for (std::size_t c = 0; c < 3; c++) {
            // Taking the indices cyclically gives each cofactor its sign without a separate
            // factor, and swapping r and c gives the transpose the adjugate needs.
            const std::size_t r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3,
                              c2 = (r + 2) % 3;
            adj[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
        }
    // Expands along m's first row, whose cofactors stand in adj's first column. A singular m has
    // no inverse: det is then 0.
    const double det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
    for (auto& row : adj)
        for (double& x : row) x /= det;
    return adj;
}

Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 out{};
    for (std::size_t r = 0; r < 3; r++)
        for (std::size_t c = 0; c < 3; c++)
            for (std::size_t k = 0; k < 3; k++) out[r][c] += a[r][k] * b[k][c];
    return out;
}

Matrix3 cornersOnto(const NormPoint from[4], const NormPoint to[4]) {
    return product(squareOnto(to), inverse(squareOnto(from)));
}

Homogeneous apply(const Matrix3& m, double u, double v) {
    return {m[0][0] * u + m[0][1] * v + m[0][2], m[1][0] * u + m[1][1] * v + m[1][2],
            m[2][0] * u + m[2][1] * v + m[2][2]};
}

}  // namespace vantrel
