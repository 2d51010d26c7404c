/*
 * Lets functions bound with pybind11 take and return Qt strings and string lists as Python str and
 * list. The list caster passes each item through the string caster, so one item that is not a str
 * makes the whole list unsuitable.
 */
#pragma once
// QString <-> str and QStringList <-> list of str for the host's Python faces.

#include <pybind11/pybind11.h>

#include <QString>
#include <QStringList>

namespace pybind11::detail {

template <>
struct type_caster<QString> {
    PYBIND11_TYPE_CASTER(QString, const_name("str"));

    bool load(handle source, bool)
    {
        if (!source || !PyUnicode_Check(source.ptr()))
            return false;
        Py_ssize_t size = 0;
        const char* data = PyUnicode_AsUTF8AndSize(source.ptr(), &size);
        if (!data) {
            // Encoding fails for a lone surrogate, for example, and leaves a Python error set. It
            // must be cleared, since returning false only tells pybind11 to try another overload.
            PyErr_Clear();
            return false;
        }
        value = QString::fromUtf8(data, static_cast<qsizetype>(size));
        return true;
    }

    static handle cast(const QString& source, return_value_policy, handle)
    {
        const QByteArray utf8 = source.toUtf8();
        return PyUnicode_FromStringAndSize(utf8.constData(), utf8.size());
    }
};

template <>
struct type_caster<QStringList> {
    PYBIND11_TYPE_CASTER(QStringList, const_name("list[str]"));

    bool load(handle source, bool convert)
    {
        // A str is a sequence too; without the last test "ab" would load as the two entries "a"
        // and "b".
        if (!source || !PySequence_Check(source.ptr()) || PyUnicode_Check(source.ptr()))
            return false;
        value.clear();
        for (const auto& item : reinterpret_borrow<sequence>(source)) {
            make_caster<QString> caster;
            if (!caster.load(item, convert))
                return false;
            value.append(cast_op<QString&&>(std::move(caster)));
        }
        return true;
    }

    static handle cast(const QStringList& source, return_value_policy policy, handle parent)
    {
        list result;
        for (const QString& item : source)
            result.append(reinterpret_steal<object>(make_caster<QString>::cast(item, policy, parent)));
        return result.release();
    }
};

} // namespace pybind11::detail
