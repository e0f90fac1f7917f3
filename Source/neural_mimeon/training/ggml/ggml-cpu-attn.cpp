// The fused attention kernels FLASH_ATTN (f32 and f16), FLASH_FF and FLASH_ATTN_BACK: one row of
// scores per task lives in the work buffer, never the whole attention matrix; masked keys are
// skipped. The dispatcher checks the masking flag before these are called.

#include "Source/neural_mimeon/training/ggml/ggml-assert.h"
#include "Source/neural_mimeon/training/ggml/ggml-cpu-kernels.h"
#include "Source/neural_mimeon/training/ggml/ggml-fp16.h"
#include "Source/neural_mimeon/training/ggml/ggml-type-traits.h"
#include "Source/neural_mimeon/training/ggml/ggml-vec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Computes attention and feed-forward output one query or input row at a time. A query row is
// dotted with the key rows, scaled by 1 / sqrt(D), turned into weights by attentionSoftmax and
// dotted with the rows of v, each of which holds one output channel over the M keys. The forward
// kernels split the rows of the first source among the tasks. The backward kernel splits the heads
// of k instead, because several query heads may add to the same gradients. It accumulates into the
// node, so its initialisation phase must clear the node before any task computes.
const float* floats(const char* p) { return reinterpret_cast<const float*>(p); }
float* floats(char* p) { return reinterpret_cast<float*>(p); }
const ggml_fp16_t* halves(const char* p) { return reinterpret_cast<const ggml_fp16_t*>(p); }

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
int64_t pad4(int64_t n) { return (n + 3) & ~int64_t(3); }

/** The shared softmax of the attention kernels over s[0 .. n), written to out: minus infinity
    gives 0, the others exp(e - max) (from the half table when halfExp), summed in four double
    partial sums by index mod 4 and scaled by 1 / sum. */
void attentionSoftmax(int n, const float* s, float* out, bool halfExp)
{
    float max;
    // Subtracting the maximum keeps every exponent at or below 0, so exp cannot overflow, and a
    // finite largest score contributes exactly 1, which keeps the sum from being 0.
    ggml_row_max(n, &max, s);
    double sums[4] = { 0, 0, 0, 0 };
    const ggml_fp16_t* table = ggml_f16_tables().exp_f16;
    for (int i = 0; i < n; ++i)
    {
        float e = 0.0f;
        if (s[i] != -INFINITY)
            e = halfExp ? ggml_f16_to_f32(table[ggml_f32_to_f16(s[i] - max)]) : expf(s[i] - max);
        // out may be s itself, as in the forward kernels: s[i] has been read by now and the
        // maximum was taken before the loop.
        out[i] = e;
        sums[i % 4] += static_cast<double>(e);
    }
    const double sum = (((0.0 + sums[0]) + sums[1]) + sums[2]) + sums[3];
    // Scores 1, 1 and minus infinity become 1, 1 and 0, the sum is 2 and the weights are 0.5, 0.5
    // and 0.
    ggml_row_scale(n, out, static_cast<float>(1.0 / sum));
}

/** The shapes of q, k, v as the checks name them. */
struct AttentionShape
{
    // D is the row length of q and k, N the number of query rows, M the number of keys, P = M - N
    // the keys that come before the first query, and Mup is M padded to a multiple of 4.
    int64_t D, N, M, P, Mup;
};

// T only selects the element size expected of q, k and v; the node must hold floats in both cases.
// The callers run these checks before their phase test, so they apply in every phase.
template <class T>
AttentionShape attentionChecks(const ggml_tensor* q, const ggml_tensor* k, const ggml_tensor* v, const ggml_tensor* dst)
{
    GGML_TENSOR_LOCALS(neq, nbq, q)
    GGML_TENSOR_LOCALS(nek, nbk, k)
    GGML_TENSOR_LOCALS(nev, nbv, v)
    GGML_TENSOR_LOCALS(ne, nb, dst)
    const int64_t D = neq0, N = neq1, M = nek1, P = M - N;
    GGML_ASSERT(ne0 == D);
    GGML_ASSERT(ne1 == N);
    // The causal mask lets query row i1 see P + i1 + 1 keys. With P at least 0 that count is never
    // below 1, and it reaches exactly M at the last row.
    GGML_ASSERT(P >= 0);
    if (sizeof(T) == sizeof(float))
    {
        GGML_ASSERT(nbq0 == sizeof(float));
        GGML_ASSERT(nbk0 == sizeof(float));
        GGML_ASSERT(nbv0 == sizeof(float));
    }
    else
    {
        GGML_ASSERT(nbq0 == sizeof(ggml_fp16_t));
        GGML_ASSERT(nbk0 == sizeof(ggml_fp16_t));
        GGML_ASSERT(nbv0 == sizeof(ggml_fp16_t));
    }
    GGML_ASSERT(nek0 == D);
    // v is stored transposed: D rows of M values, so one output channel is a single dot product.
    GGML_ASSERT(nev1 == D);
    GGML_ASSERT(nb0 == sizeof(float));
    // Growing strides refuse a permuted node, whose rows could not be written as packed floats.
    GGML_ASSERT(nb0 <= nb1);
    GGML_ASSERT(nb1 <= nb2);
    GGML_ASSERT(nb2 <= nb3);
    return { D, N, M, P, pad4(M) };
}

void flash_attn_f32(const ggml_compute_params* params, const ggml_tensor* q, const ggml_tensor* k, const ggml_tensor* v, ggml_tensor* dst)
{
    const AttentionShape a = attentionChecks<float>(q, k, v, dst);
    if (!ggml_is_compute_phase(params))
        return;
    const bool masked = ggml_get_op_params_i32(dst, 0) != 0;
    const float scale = 1.0f / sqrtf(static_cast<float>(a.D));
    float* S = ggml_task_slice(params, a.Mup);
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(q), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, q);
        std::fill(S + a.M, S + a.Mup, -INFINITY);
        // With M = 8 and N = 5, P is 3: masked row 0 sees 4 keys and row 4 sees all 8. Keys from
        // mb on are not even scored.
        const int64_t mb = masked ? a.P + i.i1 + 1 : a.M;
        const float* qrow = floats(ggml_row_ptr(q, i));
        // k may have fewer heads than q, and the modulo shares them: with 2 key heads, query head
        // 5 uses key head 1. The outermost index i3 is not wrapped.
        for (int64_t c = 0; c < mb; ++c)
            ggml_row_dot_f32(static_cast<int>(a.D), &S[c], floats(ggml_row_ptr(k, c, i.i2 % k->ne[2], i.i3)), qrow);
        ggml_row_scale(static_cast<int>(mb), S, scale);
        std::fill(S + mb, S + a.M, -INFINITY);
        // Covers the visible keys only, so the dot products with v below stop at mb as well.
        attentionSoftmax(static_cast<int>(mb), S, S, false);
        float* y = floats(ggml_row_ptr(dst, i));
        for (int64_t c = 0; c < a.D; ++c)
            ggml_row_dot_f32(static_cast<int>(mb), &y[c], floats(ggml_row_ptr(v, c, i.i2 % v->ne[2], i.i3)), S);
    }
}

void flash_attn_f16(const ggml_compute_params* params, const ggml_tensor* q, const ggml_tensor* k, const ggml_tensor* v, ggml_tensor* dst)
{
    const AttentionShape a = attentionChecks<ggml_fp16_t>(q, k, v, dst);
    if (!ggml_is_compute_phase(params))
        return;
    const bool masked = ggml_get_op_params_i32(dst, 0) != 0;
    const float scale = 1.0f / sqrtf(static_cast<float>(a.D));
    // The first Mup floats hold the scores. The second Mup floats hold the weights as halves,
    // which need only half of that space.
    float* S = ggml_task_slice(params, 2 * a.Mup);
    ggml_fp16_t* S16 = reinterpret_cast<ggml_fp16_t*>(S + a.Mup);
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(q), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, q);
        std::fill(S + a.M, S + a.Mup, -INFINITY);
        const ggml_fp16_t* qrow = halves(ggml_row_ptr(q, i));
        // Unlike the f32 kernel this scores all M keys and hides the masked ones afterwards.
        for (int64_t c = 0; c < a.M; ++c)
            ggml_row_dot_f16(static_cast<int>(a.D), &S[c], halves(ggml_row_ptr(k, c, i.i2 % k->ne[2], i.i3)), qrow);
        ggml_row_scale(static_cast<int>(a.M), S, scale);
        if (masked)
            std::fill(S + std::min(a.M, a.P + i.i1 + 1), S + a.M, -INFINITY);
        // Runs over the padded length, so the entries from M to Mup must hold minus infinity;
        // anything else there would take a share of the weights.
        attentionSoftmax(static_cast<int>(a.Mup), S, S, true);
        // ggml_row_dot_f16 takes halves on both sides, so the weights are converted before they
        // meet v.
        for (int64_t c = 0; c < a.M; ++c)
            S16[c] = ggml_f32_to_f16(S[c]);
        float* y = floats(ggml_row_ptr(dst, i));
        for (int64_t c = 0; c < a.D; ++c)
            ggml_row_dot_f16(static_cast<int>(a.M), &y[c], halves(ggml_row_ptr(v, c, i.i2 % v->ne[2], i.i3)), S16);
    }
}

// Each row of a becomes c0 . gelu(b0 . row + b1) + c1: b0 takes D values to M, c0 takes the M back
// to D, and b1 and c1 are the biases of the two steps.
void flash_ff_f16(const ggml_compute_params* params, ggml_tensor* dst)
{
    const ggml_tensor* a = dst->src[0];
    const ggml_tensor* b0 = dst->src[1];
    const ggml_tensor* b1 = dst->src[2];
    const ggml_tensor* c0 = dst->src[3];
    const ggml_tensor* c1 = dst->src[4];
    GGML_TENSOR_LOCALS(nea, nba, a)
    GGML_TENSOR_LOCALS(neb0, nbb0, b0)
    GGML_TENSOR_LOCALS(neb1, nbb1, b1)
    GGML_TENSOR_LOCALS(nec0, nbc0, c0)
    GGML_TENSOR_LOCALS(nec1, nbc1, c1)
    GGML_TENSOR_LOCALS(ne, nb, dst)
    const int64_t D = nea0, M = neb01;
    GGML_ASSERT(ne0 == nea0);
    GGML_ASSERT(ne1 == nea1);
    GGML_ASSERT(ne2 == nea2);
    GGML_ASSERT(nba0 == sizeof(ggml_fp16_t));
    GGML_ASSERT(nbb00 == sizeof(ggml_fp16_t));
    GGML_ASSERT(nbb10 == sizeof(float));
    GGML_ASSERT(nbc00 == sizeof(ggml_fp16_t));
    GGML_ASSERT(nbc10 == sizeof(float));
    GGML_ASSERT(neb00 == D);
    GGML_ASSERT(neb10 == M);
    GGML_ASSERT(neb11 == 1);
    GGML_ASSERT(nec00 == M);
    GGML_ASSERT(nec01 == D);
    GGML_ASSERT(nec10 == D);
    GGML_ASSERT(nec11 == 1);
    GGML_ASSERT(nb0 == sizeof(float));
    GGML_ASSERT(nb0 <= nb1);
    GGML_ASSERT(nb1 <= nb2);
    GGML_ASSERT(nb2 <= nb3);
    if (!ggml_is_compute_phase(params))
        return;
    // M floats for S followed by room for M more, of which S16 fills half.
    float* S = ggml_task_slice(params, 2 * M);
    ggml_fp16_t* S16 = reinterpret_cast<ggml_fp16_t*>(S + M);
    const ggml_fp16_t* gelu = ggml_f16_tables().gelu_f16;
    const ggml_task_range rows = ggml_block_range(ggml_nrows32(a), params);
    for (int r = rows.first; r < rows.last; ++r)
    {
        const ggml_row_index i = ggml_row_of(r, a);
        const ggml_fp16_t* arow = halves(ggml_row_ptr(a, i));
        // b0 and c0 are indexed with the upper indices of a unwrapped, so they need a matrix for
        // each of its planes.
        for (int64_t c = 0; c < M; ++c)
            ggml_row_dot_f16(static_cast<int>(D), &S[c], halves(ggml_row_ptr(b0, c, i.i2, i.i3)), arow);
        // One bias row serves every row of a, hence the check above that b1 has a single row; the
        // same goes for c1.
        ggml_row_add(static_cast<int>(M), S, S, floats(static_cast<const char*>(b1->data)));
        for (int64_t c = 0; c < M; ++c)
            S16[c] = gelu[ggml_f32_to_f16(S[c])];
        float* y = floats(ggml_row_ptr(dst, i));
        for (int64_t c = 0; c < D; ++c)
            ggml_row_dot_f16(static_cast<int>(M), &y[c], halves(ggml_row_ptr(c0, c, i.i2, i.i3)), S16);
        ggml_row_add(static_cast<int>(D), y, y, floats(static_cast<const char*>(c1->data)));
    }
}

/** The packed gradients of FLASH_ATTN_BACK: dense rows of q's, k's and v's shapes. */
struct PackedGradients
{
    float* q;
    float* k;
    float* v;
    int64_t D, N, M, ne2, nek2, nev2;

    // Offsets count floats, not bytes: with D = 4, N = 5 and ne2 = 2, row (1, 1, 0) starts at ((0
    // + 1) 5 + 1) 4 = 24.
    float* qRow(int64_t i1, int64_t i2, int64_t i3) const { return q + ((i3 * ne2 + i2) * N + i1) * D; }
    float* kRow(int64_t c, int64_t k2, int64_t k3) const { return k + ((k3 * nek2 + k2) * M + c) * D; }
    // Rows of v are M long with D of them per head, so D and M change places compared with kRow.
    float* vRow(int64_t c, int64_t k2, int64_t k3) const { return v + ((k3 * nev2 + k2) * D + c) * M; }
};

// Rounds a byte count up to a multiple of 16: 40 gives 48, and 48 stays 48.
size_t round16(size_t n) { return (n + 15) & ~size_t(15); }

// The node holds three gradients one after another, for q, k and v. Each score row is first
// recomputed as in the forward f32 kernel, then the incoming gradient d is carried back through v,
// the softmax and the scaled dot product.
void flash_attn_back_f32(const ggml_compute_params* params, ggml_tensor* dst)
{
    const ggml_tensor* q = dst->src[0];
    const ggml_tensor* k = dst->src[1];
    const ggml_tensor* v = dst->src[2];
    const ggml_tensor* d = dst->src[3];
    GGML_TENSOR_LOCALS(neq, nbq, q)
    GGML_TENSOR_LOCALS(nek, nbk, k)
    GGML_TENSOR_LOCALS(nev, nbv, v)
    GGML_TENSOR_LOCALS(ned, nbd, d)
    GGML_TENSOR_LOCALS(ne, nb, dst)
    const int64_t D = neq0, N = neq1, M = nek1, P = M - N, Mup = pad4(M);
    GGML_ASSERT(P >= 0);
    GGML_ASSERT(nbq0 == sizeof(float));
    GGML_ASSERT(nbk0 == sizeof(float));
    GGML_ASSERT(nbv0 == sizeof(float));
    GGML_ASSERT(nek0 == D);
    GGML_ASSERT(nev1 == D);
    GGML_ASSERT(ned0 == D);
    GGML_ASSERT(ned1 == N);
    GGML_ASSERT(nb0 == sizeof(float));
    GGML_ASSERT(nb0 <= nb1);
    GGML_ASSERT(nb1 <= nb2);
    GGML_ASSERT(nb2 <= nb3);
    if (params->type == GGML_TASK_INIT)
    {
        // One task clears the whole node; the compute phase only ever adds to it, so stale values
        // would end up in the gradients.
        if (params->ith == 0)
            std::memset(dst->data, 0, nb0 * static_cast<size_t>(ne0 * ne1 * ne2 * ne3));
        return;
    }
    if (params->type != GGML_TASK_COMPUTE)
        return;
    const ggml_type result_type = dst->type;
    GGML_ASSERT(ggml_blck_size(result_type) == 1);

    char* base = static_cast<char*>(dst->data);
    // Each part starts at a 16-byte multiple from the base: if q has 10 elements, its 40 bytes
    // push k to offset 48.
    const size_t offs_k = round16(static_cast<size_t>(ggml_nelements(q)) * sizeof(float));
    const size_t offs_v = offs_k + round16(static_cast<size_t>(ggml_nelements(k)) * sizeof(float));
    const PackedGradients grad{ floats(base), floats(base + offs_k), floats(base + offs_v), D, N, M, neq2, nek2, nev2 };

    const bool masked = ggml_get_op_params_i32(dst, 0) != 0;
    const float scale = 1.0f / sqrtf(static_cast<float>(D));
    const int64_t X = std::max(D, Mup);
    // Two arrays of X floats with a gap of 16 floats between them: S holds the scores and later
    // their gradient, SM the weights.
    float* S = ggml_task_slice(params, 2 * X + 16);
    float* SM = S + X + 16;
    const int64_t nrep = neq2 / nek2;
    // A task owns whole key heads with every query head that maps to them, so no two tasks add to
    // the same row of a gradient.
    const ggml_task_range heads = ggml_block_range(static_cast<int>(nek2 * nek3), params);
    for (int h = heads.first; h < heads.last; ++h)
    {
        // With nek2 = 2, h = 5 is key head 1 of the outer index 2.
        const int64_t k2 = h % nek2, k3 = h / nek2;
        for (int64_t rep = 0; rep < nrep; ++rep)
        {
            // Visits the query heads whose index modulo nek2 is k2, the same sharing as in the
            // forward pass: k2 = 1 and rep = 2 give head 5 when nek2 = 2.
            const int64_t q2 = k2 + rep * nek2;
            for (int64_t i1 = 0; i1 < N; ++i1)
            {
                const float* qrow = floats(ggml_row_ptr(q, i1, q2, k3));
                const int mb = static_cast<int>(masked ? P + i1 + 1 : M);
                std::fill(S + M, S + Mup, -INFINITY);
                for (int c = 0; c < mb; ++c)
                    ggml_row_dot_f32(static_cast<int>(D), &S[c], floats(ggml_row_ptr(k, c, k2, k3)), qrow);
                ggml_row_scale(mb, S, scale);
                std::fill(S + mb, S + M, -INFINITY);
                // The weights go to SM and not back into S, because S is reused below while SM is
                // still needed for g, for the product and for the gradient of v.
                attentionSoftmax(mb, S, SM, false);

                // S becomes the gradient of the scores: (v^T d - (SM . v^T d)) SM, scaled.
                ggml_row_set(mb, S, 0.0f);
                const float* drow = floats(ggml_row_ptr(d, i1, q2, k3));
                // Each row of v holds one channel over the keys, so adding the rows weighted by
                // drow builds v^T d without a transpose.
                for (int64_t c = 0; c < D; ++c)
                    ggml_row_mad(mb, S, floats(ggml_row_ptr(v, c, k2, k3)), drow[c]);
                float g;
                ggml_row_dot_f32(mb, &g, SM, S);
                // With weights 0.5, 0.5 and v^T d = 3, 1, g is 2, S becomes 1, -1 and the product
                // with SM gives 0.5, -0.5. This step runs over all M entries, but the loops below
                // use only the first mb.
                ggml_row_acc_scalar(static_cast<int>(M), S, -g);
                ggml_row_mul(mb, S, S, SM);
                ggml_row_scale(mb, S, scale);

                float* dq = grad.qRow(i1, q2, k3);
                // A score is scale times key . query, so its gradient times the key goes to the
                // query, and times the query to the key.
                for (int c = 0; c < mb; ++c)
                    ggml_row_mad(static_cast<int>(D), dq, floats(ggml_row_ptr(k, c, k2, k3)), S[c]);
                for (int c = 0; c < mb; ++c)
                    ggml_row_mad(static_cast<int>(D), grad.kRow(c, k2, k3), qrow, S[c]);
                for (int64_t c = 0; c < D; ++c)
                    ggml_row_mad(mb, grad.vRow(c, k2, k3), SM, drow[c]);
            }
        }
    }
}

} // namespace

void ggml_compute_forward_flash_attn_kernel(const ggml_compute_params* params, ggml_tensor* tensor)
{
    // The type of q alone picks the kernel; k and v are then held to the same element size by
    // attentionChecks.
    switch (tensor->src[0]->type)
    {
        case GGML_TYPE_F32: flash_attn_f32(params, tensor->src[0], tensor->src[1], tensor->src[2], tensor); break;
        case GGML_TYPE_F16: flash_attn_f16(params, tensor->src[0], tensor->src[1], tensor->src[2], tensor); break;
        default: GGML_ASSERT(false);
    }
}

void ggml_compute_forward_flash_ff(const ggml_compute_params* params, ggml_tensor* tensor)
{
    // The type tested is that of b0; the other sources are held to their element sizes inside
    // flash_ff_f16.
    if (tensor->src[1]->type != GGML_TYPE_F16)
        GGML_ASSERT(false);
    flash_ff_f16(params, tensor);
}

void ggml_compute_forward_flash_attn_back_kernel(const ggml_compute_params* params, ggml_tensor* tensor)
{
    if (tensor->src[0]->type != GGML_TYPE_F32)
        GGML_ASSERT(false);
    flash_attn_back_f32(params, tensor);
}
