#include "framework/dsp/FilterStructures.h"

#include <algorithm>
#include <charconv>

namespace Ostrum
{

namespace
{

// printf "%f" of a double, independent of the process locale.
std::string fixedText(double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

std::string integerText(int value)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

template <typename T>
std::string polynomialLine(const T* coefficients, int order, bool digital)
{
    std::string line;
    for (int i = 0; i <= order; ++i)
    {
        if (i > 0)
            line += " + ";
        line += fixedText((double)coefficients[i]);
        if (digital)
        {
            if (i >= 1)
                line += "*z^-" + integerText(i);
        }
        else if (i == 1)
        {
            line += "*s";
        }
        else if (i >= 2)
        {
            line += "*s^" + integerText(i);
        }
    }
    return line;
}

template <typename T>
String transferFunctionText(const char* header, const T* numerator, const T* denominator, int order, bool digital, const std::string& gain)
{
    const std::string head(header);
    const std::string padding(head.size(), ' ');
    const std::string top = polynomialLine(numerator, order, digital);
    const std::string bottom = polynomialLine(denominator, order, digital);
    std::string fraction(std::max(top.size(), bottom.size()), '-');
    if (!digital && !gain.empty())
        fraction += " Gain = " + gain;
    const std::string text = "\n" + padding + top + "\n" + head + fraction + "\n" + padding + bottom + "\n";
    return String::fromUTF8Bytes(text.data(), (int64_t)text.size());
}

} // namespace

template <typename T>
void TFilterCoefficients<T>::reset()
{
    storage.fill(T(0));
}

template <typename T>
String TFilterCoefficients<T>::getDigitalTransferFunctionText() const
{
    return transferFunctionText("Digital Filter TF = ", digitalNumerator, digitalDenominator, order, true, {});
}

template <typename T>
String TFilterCoefficients<T>::getAnalogTransferFunctionText(const String& gainText) const
{
    return transferFunctionText("Analog Filter TF = ", analogNumerator, analogDenominator, order, false, gainText.toStdString());
}

template <typename T>
String TFilterCoefficients<T>::getAnalogTransferFunctionText() const
{
    return getAnalogTransferFunctionText(String());
}

template class TFilterCoefficients<double>;

} // namespace Ostrum
