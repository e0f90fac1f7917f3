#include "framework/dsp/MatrixProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace
{

struct Shape
{
    int M, K;
};

// Naive column-major product in double, with the caller's leading dimensions.
void naiveProduct(int M, int N, int K, float alpha, const std::vector<float>& A, int lda, const std::vector<float>& B, int ldb, float beta,
                  std::vector<double>& C, int ldc, std::vector<double>& bound)
{
    for (int j = 0; j < N; ++j)
        for (int r = 0; r < M; ++r)
        {
            double sum = 0.0, mag = 0.0;
            for (int k = 0; k < K; ++k)
            {
                const double t = static_cast<double>(alpha) * A[r + k * lda] * B[k + j * ldb];
                sum += t;
                mag += std::abs(t);
            }
            double& c = C[r + j * ldc];
            if (beta != 0.0f)
            {
                sum += static_cast<double>(beta) * c;
                mag += std::abs(static_cast<double>(beta) * c);
            }
            c = sum;
            bound[r + j * ldc] = mag;
        }
}

std::vector<float> randomMatrix(std::size_t count, std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> m(count);
    for (auto& v : m)
        v = dist(rng);
    return m;
}

void checkProduct(Shape s, int N, float alpha, float beta, int lda, int ldb, int ldc, std::mt19937& rng)
{
    SCOPED_TRACE(::testing::Message() << "M " << s.M << " K " << s.K << " N " << N << " alpha " << alpha << " beta " << beta << " lda "
                                      << lda << " ldb " << ldb << " ldc " << ldc);
    const auto A = randomMatrix(static_cast<std::size_t>(lda * s.K), rng);
    const auto B = randomMatrix(static_cast<std::size_t>(ldb * N) + 1, rng);
    auto C = randomMatrix(static_cast<std::size_t>(ldc * N) + 1, rng);
    std::vector<double> expected(C.begin(), C.end()), bound(C.size(), 0.0);
    naiveProduct(s.M, N, s.K, alpha, A, lda, B, ldb, beta, expected, ldc, bound);
    const float sentinel = C.back();

    Ostrum::sgemm(static_cast<std::uint64_t>(s.M), static_cast<std::uint64_t>(N), static_cast<std::uint64_t>(s.K), alpha, A.data(), lda,
                  B.data(), ldb, beta, C.data(), ldc);

    for (int j = 0; j < N; ++j)
        for (int r = 0; r < ldc; ++r)
        {
            const std::size_t i = static_cast<std::size_t>(r + j * ldc);
            if (r < s.M)
                ASSERT_NEAR(C[i], expected[i], 4e-7 * (bound[i] + 1.0)) << "row " << r << " column " << j;
            else
                ASSERT_EQ(C[i], static_cast<float>(expected[i])) << "padding row " << r << " column " << j;
        }
    EXPECT_EQ(C.back(), sentinel) << "wrote past the last column";
}

} // namespace

TEST(MatrixProduct, EqualsTheNaiveProductForTheLayerShapesAndOthers)
{
    std::mt19937 rng(42);
    const Shape kernelShapes[] = { { 8, 1 }, { 16, 1 }, { 8, 8 }, { 1, 8 }, { 8, 16 }, { 16, 16 } };
    const Shape blisShapes[] = { { 16, 8 }, { 8, 4 }, { 1, 16 }, { 16, 32 }, { 3, 5 }, { 12, 12 } };
    const int columns[] = { 1, 2, 3, 4, 5, 7, 8, 32, 63, 64, 512 };
    const float alphas[] = { 1.0f, -0.75f };
    const float betas[] = { 0.0f, 1.0f, 0.5f };
    for (const auto* shapes : { &kernelShapes, &blisShapes })
        for (Shape s : *shapes)
            for (int N : columns)
                for (float alpha : alphas)
                    for (float beta : betas)
                        checkProduct(s, N, alpha, beta, s.M, s.K, s.M, rng);
}

TEST(MatrixProduct, OtherShapesHonourTheLeadingDimensions)
{
    std::mt19937 rng(7);
    checkProduct({ 16, 8 }, 33, 1.0f, 0.5f, 20, 11, 18, rng);
    checkProduct({ 8, 4 }, 9, 2.0f, 0.0f, 8, 6, 12, rng);
}

TEST(MatrixProduct, ZeroBetaNeverReadsCAndZeroColumnsWriteNothing)
{
    std::mt19937 rng(3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Shape s : { Shape{ 8, 1 }, Shape{ 16, 1 }, Shape{ 8, 8 }, Shape{ 1, 8 }, Shape{ 8, 16 }, Shape{ 16, 16 }, Shape{ 16, 8 } })
    {
        SCOPED_TRACE(::testing::Message() << "M " << s.M << " K " << s.K);
        const int N = 5;
        const auto A = randomMatrix(static_cast<std::size_t>(s.M * s.K), rng);
        const auto B = randomMatrix(static_cast<std::size_t>(s.K * N), rng);
        for (float beta : { 0.0f, -0.0f })
        {
            std::vector<float> C(static_cast<std::size_t>(s.M * N), nan);
            Ostrum::sgemm(s.M, N, s.K, 1.5f, A.data(), s.M, B.data(), s.K, beta, C.data(), s.M);
            for (int j = 0; j < N; ++j)
                for (int r = 0; r < s.M; ++r)
                {
                    double e = 0.0;
                    for (int k = 0; k < s.K; ++k)
                        e += 1.5 * A[r + k * s.M] * B[k + j * s.K];
                    ASSERT_TRUE(std::isfinite(C[r + j * s.M]));
                    ASSERT_NEAR(C[r + j * s.M], e, 1e-5);
                }
        }
        std::vector<float> C(static_cast<std::size_t>(s.M), nan);
        Ostrum::sgemm(s.M, 0, s.K, 1.0f, A.data(), s.M, B.data(), s.K, 1.0f, C.data(), s.M);
        for (float c : C)
            EXPECT_TRUE(std::isnan(c));
    }
}

// The first products that need BLIS may come from several threads at once.
TEST(MatrixProductConcurrency, FirstBlisProductsOnSeveralThreads)
{
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ok] {
            std::mt19937 rng(static_cast<unsigned>(t));
            bool good = true;
            for (int round = 0; round < 20; ++round)
            {
                const int M = 16, K = 8, N = 64;
                const auto A = randomMatrix(M * K, rng);
                const auto B = randomMatrix(K * N, rng);
                std::vector<float> C(M * N, 0.0f);
                Ostrum::sgemm(M, N, K, 1.0f, A.data(), M, B.data(), K, 0.0f, C.data(), M);
                for (int j = 0; j < N && good; ++j)
                    for (int r = 0; r < M; ++r)
                    {
                        double e = 0.0;
                        for (int k = 0; k < K; ++k)
                            e += static_cast<double>(A[r + k * M]) * B[k + j * K];
                        if (std::abs(C[r + j * M] - e) > 1e-4)
                            good = false;
                    }
            }
            ok[static_cast<std::size_t>(t)] = good ? 1 : 0;
        });
    for (auto& th : threads)
        th.join();
    for (int v : ok)
        EXPECT_EQ(v, 1);
}
