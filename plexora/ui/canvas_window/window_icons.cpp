// The window's two built-in icons, kept in the module as base64 PNG text and decoded on every
// call.

#include "ui/canvas_window/canvas_window.hpp"

#include <QByteArray>
#include <QImage>
#include <QPixmap>

namespace plexora::ui {
namespace {

// 32 x 32: three linked nodes on a rounded green square.
constexpr const char* kWindowIconPng =
    "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAGF0lEQVR42s2Xa4hdVxXHf2vvs889985MZu7kITYtNKatU8YY"
    "+0yRpBoSq1VjkDJ+ESTUQihoTVWw1A9D/WBVNKSWCkUi80XQRMHE1GprEtJRqElT6wTajElqorV0xnllHvd19tnLD/feyWtm"
    "gp1AXXDYnAv3rv9da/3//7WFS0MABfjAs99qn3j7LeUaRMd118ub279//vIczZf6qQoiuuJ72z4hyA5VXUfNA2IWl14DcYSI"
    "/EXRXcOP9b2IqiACoIIifKHHUCyaFTdUfi25aAsKWvNg5CKs7zIECIrEEQho1f92+F/JA4yPB/bsDZbuHssTe7PlW7r22bb8"
    "Fp2pZfiggBC0Xi1dxBMa/8CHgA9qWpOufFy6rfSTX/yc7h4rAMue2LYhytuXQqWagkTN1ogIttEBVSXTsNhxUFBvkpzz5eze"
    "kd6+fuGpr+ZWTEz8XhL3Ma2mAbAARgy1LGWyUkKBJHK05fJoA8wiIpOcM1pJjwx3dHwqKpbfSZDkbq15AUy9bcJUtczK9k4e"
    "3bCVnHW88tYpnjt5nCRyRNYuBoTRmheEu4vld5JIyrFitIwxBVQxYpiqltnavY5ntm6nI98y+83nB4/z4N6nyUKGEYO+2wkV"
    "gRDKUo61QTExzYGtZZ7rlnSy+4Gv0JFvIQ0eHzJ8yLj/g3fwzXs/z0SlhDFmsfQwNEveDGssk5USX7p9I7nIkYYMZyIiYzHG"
    "EFR58M5NXN++lCwEZFZGrmReJBAZsHKVflz+QdBAR74VvUilmj8qgLOWTANj5SlUlcgYpC4qs4lTheGqMlRWJtO6nMwH5BIA"
    "qoHExfz53OsYEYIq2uh0UEVEaM3l6ev5Gvfd/BGsNYyWpqllHmctijBcVZbFQm+348nbYz670jCZKudTxcwBIrqEH6q05fLs"
    "f/0oL/z9r9x3y20X2iOGclrj6D8H2bh6DRtXr2G8NM2zR//A7mMvcnp0iBWFhO+ubeGhVYZii6mXxDsODmX8+GTKkf8E8gYu"
    "VhPp7P3iksiYs1hTJAQVRHzIiGzENzZsZdudm4it5dV/v8nO/t9w5NRrfPLWdXz0xi4eumszbbkCpVqJp18+xDo3wMc7T0Mt"
    "hw8BtF5+kxNqFeXW58uM19DYGVEfxn0IN14BoC6AQgiBiUqJle2dWDFMlGcopVXa8y1MlktUs5RVne/jy3dt5uF7PkN7koNT"
    "38ZPD2OtQy6iaC2Aywk/OlHj8ROpLi9Y8ekCAJpiZI2h6lMUJTIWawxZCFhjEISyr1GpVYiTTnq7HY90eTQVIrlCfxGBsSrc"
    "8UJZp4MRE+oAovlFu679iXMNXwpkod695pmPYpa4mHOTk5yfzrB2GT7VeV1giQNnIIQL0z8vgKYXjM5c8ILWXH52IIMqY+Vp"
    "WpzjhuJS1q9Zj/qXGqWXy6gNJoJjw4GRqhI7aPpaNLeQzO8FsbVMVcvkopjNN61lx/otbLrpw/Wk/xjCTv0Nr3mshNnkdd0T"
    "fvBGSslDPgY/XwUW8oLfnTzO1w/s5uF7Ps3mm9eycfUaAA6fGeDA4ADnR87yww9FdBS0niGAdQICz53zHBrOKMaCD/PQUELQ"
    "NARZWmhjYMdTJC4mDR5BiIwFoOpTcpED4ODpAXb9aT+Hz5yg6mvkXIH3FyK2r7ZsWxXhIuHVscCuwZTDQxl5KwioGiNkcwyh"
    "NZbR0jSPrv/cJV7QHMqgihHhycO/4mev/JHRmSkqvkZ70kJ7UkA1Y6ymPD6Q8swpjzXCRFWZyZSOuL526kJKuJAXNNvj1bOz"
    "fx9Vn9LiEhLnyEKY7bUTWJ4TpjwNr4CiFTJdpBf4LEOA194+i4hQiHN1qoZwBee91k3JmabEX9UN66S43AtiGyEN03U2QlX5"
    "zsFfMl0tY5AFFxLlagt1PadN7u9KbHCPAa5BQbFi2PfGMVSVW5avxAfPy+cGeWT/Tzl0ZoCOfOtiF1QByJLqzjmX0oW8oJhv"
    "qRvNNVpK513LpcGKubzgWq7lhj09dqS3rz8rVQ6Y1rxDCSiZgvqQaWSMOmMV0Cxr3lT+h0dnzwwlmNa8y0qVAyO9ff3s6bHv"
    "+dXs/+By+h5fz/8LtJaKl8Eslh4AAAAASUVORK5CYII=";

// 16 x 16: a circular arrow.
constexpr const char* kRefreshIconPng =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAACc0lEQVR42p1TTWsTURQ9981MYtLaJm1x0WURBU1S24i1dBG7"
    "KNSVGzN7qyKIiK5dxPwBFS0FobWpC8EXv0ARXAU3omBctDaV9AsR+y3RfpjpTOZdF21SGiqCZ3Xh3fvO5ZxzCXuCKS4hZgpZ"
    "AQAtwahKm1AAMZgJAEDEe88mWOAvCA/nT5bruGQNAGg3MQsQKQCIPJrvoJJ9CpqmK+WOFRs33/iXxEvh31+0l5Yv5a6EFsBM"
    "+i5mIhUZHG8T/vp7ZBhdWrAJRALKtoDFuRyIfwiPr8cTDLRHHk5fGyV6SluzLJJEKpSajmiGN6PXBhqcwuIElHrFglYB1avX"
    "BLu4ZMP9vWYLr99j1DfBXpm7TWX2aHNWs426d57G5uNOYWGg5Leu58yQXV6wdWTmIhnefhB54Lq2Us6AJnCnIkZocLKz/ckK"
    "R1JTX8raRO9/NGIZ1ss94ZH85WOPFz+1pqZPlD/Wt61ySaBbqwmws/bzGQDEMqy/7SZnW1xCgkWN79vw/PjrB1+T56y4ZC0d"
    "h9oRkeABEUC8jgTvdoeIIaV4b5oWAAazSBO5ACBaglEFAMScVdYGQeE0kqTW81mKJTI6pNRiiYwO03QBMBKJitWorMdMR/o/"
    "10ZSU9/b5LIKpyYvVIcoNDLbGRka76gOG5VTlTbJDQ/lz+p1DWl2NqEca5hZvRCsrzJKvdCNqwTsU/bmwbG+Q7O4CUKSFO3k"
    "aDsLgxN9mr/ulhE4UM+OBVYKwutD6dcKXLt41/UVb+TiRze2qKlKLCk1mKYbHhptEb6mM1yye0BkAMjCtp6Pnj/8Af+ElNp/"
    "vVVfZCzDOqTUIKVWqffAHyYYIk8MDAKzAAAAAElFTkSuQmCC";

// Goes from text to bytes, from bytes to a QImage, and from there to the pixmap the icon holds.
// The text must end in a NUL, because its length is found by scanning for one. QPixmap needs a
// live QGuiApplication, so call this only once the application object exists, and on the GUI
// thread.
QIcon iconFromBase64(const char* base64)
{
    // Starts null and stays null if the bytes can't be decoded. The null then passes through the
    // pixmap, so the caller gets an empty icon, not an exception.
    QImage image;
    // No format is named, so Qt probes the header of the bytes to pick a decoder. Another image
    // format that Qt can read would need no change here.
    image.loadFromData(QByteArray::fromBase64(QByteArray(base64)));
    // The icon holds a single pixmap at the image's own size. QIcon scales down for smaller
    // requests but doesn't enlarge, so a 16 x 16 source stays 16 x 16 in a larger slot.
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

// Names are compared exactly, case included: "refresh" finds its picture, while "Refresh" falls
// through to the empty icon. Nothing is cached, so a caller that needs an icon often should keep
// the returned one.
QIcon Plexora::getIcon(const QString& iconName)
{
    if (iconName == QLatin1String("windowIcon"))
        return iconFromBase64(kWindowIconPng);
    if (iconName == QLatin1String("refresh"))
        return iconFromBase64(kRefreshIconPng);
    // An unknown or empty name ends here, and the caller can detect the result with isNull().
    return QIcon();
}

} // namespace plexora::ui
