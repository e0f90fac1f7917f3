/*
 * Compares a built tensor with a literal Node, field by field, and runs lists of calls that must
 * each abort with a given assertion text.
 */
#include "tests/tensor/BuilderCheck.h"

namespace tensor_test
{

void expectNode(const BuilderCase& c)
{
    SCOPED_TRACE(c.name);
    const Node& e = c.expected;
    ggml_tensor* t = c.build();
    // Fatal, because the lines below dereference t.
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(ggml_op_name(t->op), ggml_op_name(e.op));
    EXPECT_STREQ(ggml_type_name(t->type), ggml_type_name(e.type));
    EXPECT_EQ(t->n_dims, static_cast<int>(e.ne.size()));
    std::vector<int64_t> ne(e.ne);
    // Unlisted dimensions are 1: { 4, 3 } is compared as { 4, 3, 1, 1 }.
    ne.resize(4, 1);
    EXPECT_EQ((std::vector<int64_t>{ t->ne[0], t->ne[1], t->ne[2], t->ne[3] }), ne);
    std::vector<ggml_tensor*> src(e.src);
    src.resize(GGML_MAX_SRC, nullptr);
    EXPECT_EQ(std::vector<ggml_tensor*>(t->src, t->src + GGML_MAX_SRC), src);
    EXPECT_EQ(t->grad != nullptr, e.grad);
    if (t->grad != nullptr)
    {
        EXPECT_TRUE(ggml_are_same_shape(t->grad, t));
        EXPECT_EQ(t->grad->type, t->type);
        EXPECT_EQ(t->grad->grad, nullptr);
    }
    EXPECT_EQ(std::string(t->name), e.name);
    // Compares just as many words as the case lists, so an empty list checks none.
    EXPECT_EQ(std::vector<int32_t>(t->op_params, t->op_params + e.params.size()), e.params);
    EXPECT_EQ(t->view_src, e.viewOf);
    EXPECT_FALSE(t->is_param);
}

void expectPreconditions(const std::vector<PreconditionCase>& cases)
{
    for (const PreconditionCase& c : cases)
        EXPECT_DEATH(c.call(), assertionPattern(c.expression)) << c.name;
}

} // namespace tensor_test
